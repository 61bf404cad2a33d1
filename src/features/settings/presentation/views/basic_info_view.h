#pragma once

#include <QPointer>
#include <QWidget>

class AppPrimaryButton;
class AppTextField;
class IconView;
class ProfileBloc;
class QLabel;
class QLineEdit;
class QVBoxLayout;

// "المعلومات الأساسية": the user's name and phone, saved to the back end through the root's
// ProfileBloc, and the shop's name and account state as this device knows them.
class BasicInfoView : public QWidget
{
    Q_OBJECT
public:
    explicit BasicInfoView(QWidget *parent = nullptr);

    QLineEdit *nameField() const { return m_name; }
    QLineEdit *phoneField() const { return m_phone; }
    AppPrimaryButton *saveButton() const { return m_save; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    void connectBloc();
    void render();
    void save();
    void applyScale();

    QPointer<ProfileBloc> m_bloc;
    QLineEdit *m_name;
    QLineEdit *m_phone;
    AppPrimaryButton *m_save;
    QLabel *m_shopName;
    QLabel *m_status;
    QWidget *m_statusDot;
    QWidget *m_statusIconTile;
    QWidget *m_shopIconTile;
    IconView *m_statusIcon;
    QList<QLabel *> m_headings;
    QList<QLabel *> m_captions;
    QVBoxLayout *m_column;
    QList<QWidget *> m_cards;
};
