#pragma once

#include <QList>
#include <QPointer>
#include <QSet>
#include <QWidget>
#include <nlohmann/json.hpp>

class QCheckBox;
class QLabel;
class QPushButton;
class QScrollArea;
class QStackedLayout;
class QVBoxLayout;
class PullToRefresh;
class TrashBloc;
class TrashRow;

// The deleted records of one type: a header to select all and restore the selection, and one
// row per record. Loads its type when it is created; follows only the loading and loaded states
// of its own type, and reports every restore's outcome.
class TrashTab : public QWidget
{
    Q_OBJECT
public:
    TrashTab(TrashBloc *bloc, QString type, QWidget *parent = nullptr);

    QString type() const { return m_type; }
    const QSet<qint64> &selection() const { return m_selected; }
    QList<TrashRow *> rows() const { return m_rows; }
    QCheckBox *selectAllBox() const { return m_selectAll; }
    QPushButton *selectAllLabel() const { return m_selectAllLabel; }
    QPushButton *restoreSelectedButton() const { return m_restoreSelected; }

    // What the screen reads of a record: its id (0 when missing) and its title.
    static qint64 itemId(const nlohmann::json &item);
    static QString itemTitle(const nlohmann::json &item);

private:
    void render();
    void react();
    void showItems(const nlohmann::json &items);
    void updateHeader();
    void toggle(qint64 id);
    void toggleAll();
    void confirmRestore(qint64 id);
    void confirmRestoreSelection();
    bool allSelected() const;
    QScrollArea *makeScrollArea(QWidget *content);

    QPointer<TrashBloc> m_bloc;
    QString m_type;
    nlohmann::json m_items = nlohmann::json::array();
    QSet<qint64> m_selected;

    QStackedLayout *m_stack;
    QWidget *m_blank;
    QWidget *m_spinnerPage;
    PullToRefresh *m_emptyPage;
    QWidget *m_listPage;
    QCheckBox *m_selectAll;
    QPushButton *m_selectAllLabel;
    QPushButton *m_restoreSelected;
    QVBoxLayout *m_rowsLayout;
    QList<TrashRow *> m_rows;
};

// One deleted record: its checkbox, a history icon, its title and its own restore button. A tap
// on the row or the checkbox toggles it in the selection.
class TrashRow : public QWidget
{
    Q_OBJECT
public:
    TrashRow(qint64 id, const QString &title, bool selected, QWidget *parent = nullptr);

    qint64 id() const { return m_id; }
    QString title() const;
    bool isSelected() const { return m_selected; }
    void setSelected(bool selected);
    QCheckBox *checkBox() const { return m_check; }
    QPushButton *restoreButton() const { return m_restore; }

Q_SIGNALS:
    void toggled();
    void restoreRequested();

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void applyScale();

    qint64 m_id;
    bool m_selected;
    QCheckBox *m_check;
    QLabel *m_title;
    QWidget *m_icon;
    QPushButton *m_restore;
};
