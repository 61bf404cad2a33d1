#pragma once

#include <QPointer>
#include <QWidget>

class QTabBar;
class QVBoxLayout;
class TrashBloc;
class TrashTab;

// "سلة المهملات": the deleted records in five tabs (products, customers, suppliers, invoices,
// expenses), restored one at a time or as a selection. One TrashBloc for the screen; only the
// chosen tab's content exists, so every visit to a tab loads it anew with an empty selection.
class TrashView : public QWidget
{
    Q_OBJECT
public:
    explicit TrashView(QWidget *parent = nullptr);
    ~TrashView() override;

    struct TrashType
    {
        QString type;
        QString label;
    };
    static const QList<TrashType> &types();

    TrashBloc *bloc() const { return m_bloc; }
    QTabBar *tabBar() const { return m_tabs; }
    TrashTab *currentTab() const;

private:
    void showTab(int index);

    TrashBloc *m_bloc;
    QTabBar *m_tabs;
    QVBoxLayout *m_body;
    QPointer<TrashTab> m_tab;
};
