#pragma once

#include <QCoro/QCoroTask>
#include <QColor>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class CustomersBloc;
class InvoiceSearchScreen;
class LoadingPlaceholder;
class QLabel;
class QPushButton;
class QStackedLayout;
class SuppliersBloc;

// The invoice editor's field for the invoice's customer (types with "sale") or supplier (the
// others): the chosen person's name, or a prompt; a tap (or Enter, Space) opens the searchable
// list of every customer or supplier, read page by page; the add link opens the customer or
// supplier form as a full page and reloads the editor's list after a save. While the editor's
// list of that kind loads, a loading box stands in its place.
class InvoicePersonDropdown : public QWidget
{
    Q_OBJECT
public:
    using OnChanged = std::function<void(qint64 id, const QString &name)>;

    InvoicePersonDropdown(const QString &type, const QColor &color, std::optional<qint64> selectedId,
                          const QString &label, OnChanged onChanged, CustomersBloc *customers,
                          SuppliersBloc *suppliers, QWidget *parent = nullptr);

    // The chosen person; `name` is what the search screen or the edited invoice gave, shown
    // when the editor's first page does not hold the person.
    void setSelection(std::optional<qint64> id, std::optional<QString> name);

    bool isCustomers() const { return m_customers; }
    QPushButton *field() const { return m_field; }
    QPushButton *addLink() const { return m_addLink; }
    QLabel *heading() const { return m_heading; }
    // The text the field shows ("اختر من القائمة..." while no one is chosen).
    QString shownName() const;
    bool isShowingPlaceholder() const;
    // Gives the field the keyboard focus, or, while the list loads, as soon as it shows again.
    void focusField();

    // What the field and the add link do.
    QCoro::Task<> openSearchScreen();
    QCoro::Task<> addPerson();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void render();
    void reload();
    void applyScale();
    std::optional<QString> nameFromList() const;

    bool m_customers;
    QColor m_color;
    std::optional<qint64> m_selectedId;
    std::optional<QString> m_selectedName;
    QString m_label;
    OnChanged m_onChanged;
    QPointer<CustomersBloc> m_customersBloc;
    QPointer<SuppliersBloc> m_suppliersBloc;
    bool m_busy = false;
    bool m_focusWhenShown = false;

    QLabel *m_heading;
    QPushButton *m_addLink;
    QStackedLayout *m_stack;
    LoadingPlaceholder *m_loading;
    QPushButton *m_field;
};
