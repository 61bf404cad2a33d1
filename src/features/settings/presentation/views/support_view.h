#pragma once

#include <QUrl>
#include <QWidget>

#include <functional>

class MenuTile;
class QVBoxLayout;

// "الدعم الفني": the maker's support chat and mail address, each opened in an external
// application; a link that cannot be opened is reported.
class SupportView : public QWidget
{
    Q_OBJECT
public:
    explicit SupportView(QWidget *parent = nullptr);

    // Opens a link in an external application; false when nothing opened it. Throws when the
    // launch itself fails. QDesktopServices::openUrl unless replaced (tests).
    using UrlLauncher = std::function<bool(const QUrl &)>;
    static void setUrlLauncher(UrlLauncher launcher);

    MenuTile *chatCard() const { return m_chat; }
    MenuTile *mailCard() const { return m_mail; }

    void _launchWhatsApp();
    void _launchEmail();

private:
    void launch(const QUrl &url, const QString &notOpened, const QString &failed);
    void applyScale();

    QVBoxLayout *m_column;
    MenuTile *m_chat;
    MenuTile *m_mail;
};
