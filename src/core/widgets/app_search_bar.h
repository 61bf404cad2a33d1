#pragma once

#include <QColor>
#include <QWidget>

#include <functional>
#include <optional>

class QLineEdit;
class IconView;

// A borderless single-line search field on a filled box (#F0F4FF unless told otherwise) with a
// search icon; every change the user makes calls back with the whole text.
class AppSearchBar : public QWidget
{
    Q_OBJECT
public:
    AppSearchBar(const QString &hint, std::function<void(const QString &)> onChanged,
                 std::optional<QColor> fillColor = std::nullopt, QWidget *parent = nullptr);

    QLineEdit *lineEdit() const { return m_field; }
    QString text() const;
    QColor fillColor() const { return m_fill; }

Q_SIGNALS:
    void textChanged(const QString &text);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void applyScale();

    std::function<void(const QString &)> m_onChanged;
    QColor m_fill;
    IconView *m_icon;
    QLineEdit *m_field;
};
