#pragma once

#include "kit/bloc/paged_list.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QWidget>
#include <nlohmann/json.hpp>

#include <chrono>
#include <functional>
#include <optional>

class IconButton;
class LazyListView;
class PaginationLoader;
class ProgressSpinner;
class QLabel;
class QLineEdit;
class QStackedLayout;
class QTimer;

// The full-screen list from which the payment form picks the customer or the supplier of a
// payment on a whole account. It reads the customers or suppliers endpoint page by page straight
// through the API client (no repository, no cache), searches on the back end 400 ms after the
// last keystroke and narrows the answer again by name or phone; the answers of superseded
// searches are dropped (every search is a new first page of its list). A tap on a row calls back with the id and name and
// closes the screen; its back arrow closes it without calling back. Only the payment form opens it.
class PaymentPersonSearchScreen : public QWidget
{
    Q_OBJECT
public:
    using Callback = std::function<void(qint64 id, const QString &name)>;

    PaymentPersonSearchScreen(bool customers, std::optional<qint64> chosenId, Callback callback,
                              QWidget *parent = nullptr);
    ~PaymentPersonSearchScreen() override;

    // The pause after the last keystroke (400 ms); tests shorten it.
    static void setSearchDelay(std::chrono::milliseconds delay);

    QLineEdit *searchField() const { return m_search; }
    IconButton *clearButton() const { return m_clear; }
    IconButton *backButton() const { return m_back; }
    LazyListView *list() const { return m_list; }
    QLabel *noResults() const { return m_empty; }
    const nlohmann::json &items() const { return m_items; }
    // The last page shown (0 before the first) and the last one the back end reported.
    int page() const { return m_pages.page(); }
    int lastPage() const { return m_lastPage; }
    bool isLoading() const { return m_pages.loading(); }
    // Picks row `index` as a tap does.
    void pick(int index);

    // A row's id (the text form of "id" as a whole number, else 0) and name (the text form of
    // "name", empty when absent).
    static qint64 rowId(const nlohmann::json &item);
    static QString rowName(const nlohmann::json &item);

protected:
    void showEvent(QShowEvent *event) override;

private:
    QCoro::Task<> _loadPage(PagedList::Ticket ticket);
    void _onSearchChanged(const QString &text);
    void _onScroll();
    nlohmann::json _filterLocally(const nlohmann::json &items) const;
    void render();
    void close();

    bool m_customers;
    std::optional<qint64> m_chosenId;
    Callback m_callback;
    nlohmann::json m_items = nlohmann::json::array();
    PagedList m_pages;
    int m_lastPage = 1;
    QString m_searchText;     // the search the items belong to
    QString m_pendingSearch;  // the text typed, searched when the pause is over
    bool m_closed = false;

    QTimer *m_debounce;
    QLineEdit *m_search;
    IconButton *m_back;
    IconButton *m_clear;
    QStackedLayout *m_body;
    QWidget *m_spinnerPage;
    ProgressSpinner *m_spinner;
    QLabel *m_empty;
    LazyListView *m_list;
    PaginationLoader *m_loader;
};
