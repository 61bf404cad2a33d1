#pragma once

#include <QColor>
#include <QWidget>

#include <functional>

class QAbstractButton;
class CurrencyChoice;

// A two-way switch between paying in dollars and in Syrian pounds. A tap on either choice calls
// back with its value (true for dollars), also when it is already selected; the switch changes
// only when the caller sets the new choice.
class CurrencyToggle : public QWidget
{
    Q_OBJECT
public:
    CurrencyToggle(bool isUsd, std::function<void(bool)> onChanged, const QColor &activeColor,
                   QWidget *parent = nullptr);

    bool isUsd() const { return m_isUsd; }
    void setIsUsd(bool isUsd);
    QAbstractButton *usdButton() const;
    QAbstractButton *sypButton() const;

Q_SIGNALS:
    void changed(bool isUsd);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void applyScale();

    bool m_isUsd;
    std::function<void(bool)> m_onChanged;
    QColor m_activeColor;
    CurrencyChoice *m_usd;
    CurrencyChoice *m_syp;
};
