#pragma once

#include "core/widgets/account_tile.h"
#include "core/widgets/app_icons.h"
#include "kit/bloc/paged_list.h"

#include <QCoro/QCoroTask>
#include <QColor>
#include <QWidget>
#include <nlohmann/json.hpp>

#include <chrono>
#include <functional>
#include <optional>
#include <vector>

class IconButton;
class LazyListView;
class PaginationLoader;
class ProgressSpinner;
class QLabel;
class QLineEdit;
class QPushButton;
class QStackedLayout;
class QTimer;

// The invoice editor's full-screen search list, under both of its pickers (the person and the
// products): a search field in a title bar of the accent colour, focused at once, that searches
// 400 ms after the last keystroke; a list read page by page as it is scrolled to its end; the
// empty view with a button to add a new record. The answer of a superseded search, first page or
// next, is dropped and touches nothing of the newer one.
//
// Single choice (the person): a tap, Enter or Space on a row picks it and closes the screen.
// Several (the products): rows are ticked and unticked, and the confirm bar hands the ticked rows
// over in the order they were ticked and closes the screen. The back arrow (or Escape) closes it
// handing nothing over.
class InvoiceSearchScreen : public QWidget
{
    Q_OBJECT
public:
    // One page: the rows to show (already narrowed) and how many the back end sent, which
    // decides whether another page may follow.
    struct Page
    {
        std::vector<nlohmann::json> rows;
        std::size_t received = 0;
    };
    using Fetch = std::function<QCoro::Task<Page>(int page, QString search)>;

    struct Options
    {
        QString name;             // objectName prefix: "<name>_field", "<name>_list", ...
        QString hint;             // the search field's hint
        QColor color;             // the accent
        AppIcon icon = AppIcon::person;
        bool multiple = false;    // tick several rows and confirm
        QString noneText;         // the empty list with an empty search
        QString addLabel;         // the empty view's button
        std::optional<qint64> chosenId;  // single choice: the row shown as chosen
        std::function<qint64(const nlohmann::json &)> idOf;
        std::function<QString(const nlohmann::json &)> titleOf;
        std::function<QString(const nlohmann::json &)> subtitleOf;  // none for people
        // Single choice of a person: each row is an account row (`AccountTile`) with this
        // content, so namesakes are told apart by their phones.
        std::function<AccountTileContent(const nlohmann::json &)> accountOf;
    };

    InvoiceSearchScreen(Options options, Fetch fetch, QWidget *parent = nullptr);
    ~InvoiceSearchScreen() override;

    // The pause after the last keystroke (400 ms); tests shorten it.
    static void setSearchDelay(std::chrono::milliseconds delay);

    // Shows `screen` over whatever shows `context`: a page of the stack, or, when `context` is in
    // a dialog, a dialog of that dialog's size over it. Completes when it closed.
    static QCoro::Task<> open(QWidget *context, InvoiceSearchScreen *screen);

    // Single choice: called with the row picked. Several: with the rows confirmed.
    std::function<void(const nlohmann::json &)> onPicked;
    std::function<void(const std::vector<nlohmann::json> &)> onConfirmed;
    // The empty view's button; the screen closes first.
    std::function<void()> onAddRequested;

    QLineEdit *searchField() const { return m_search; }
    IconButton *clearButton() const { return m_clear; }
    IconButton *backButton() const { return m_back; }
    LazyListView *list() const { return m_list; }
    QPushButton *confirmButton() const { return m_confirm; }
    QPushButton *addButton() const { return m_add; }
    QLabel *emptyText() const { return m_emptyText; }
    const std::vector<nlohmann::json> &rows() const { return m_rows; }
    const std::vector<int> &ticked() const { return m_ticked; }
    const QString &searchQuery() const { return m_searchQuery; }
    int page() const { return m_pages.page(); }
    bool hasMore() const { return m_pages.hasMore(); }
    bool isLoading() const { return m_loading; }
    bool isLoadingMore() const { return m_pages.loadingMore(); }
    // What the shown body is: "spinner", "empty" or "list".
    QString bodyName() const;

    // What a tap on row `index` does; and the confirm bar's button.
    void activate(int index);
    void confirm();
    // The next page, as a scroll to the end asks for it.
    void loadMore();

protected:
    void showEvent(QShowEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QCoro::Task<> loadFirstPage();
    QCoro::Task<> loadNextPage();
    void onSearchChanged(const QString &text);
    // Tab or Shift+Tab on a row: on to the confirm bar (or the back arrow), back to the search field.
    void leaveRows(bool forward);
    void render();
    void close();
    void applyScale();

    Options m_options;
    Fetch m_fetch;
    PagedList m_pages;
    std::vector<nlohmann::json> m_rows;
    std::vector<int> m_ticked;  // positions in m_rows, in the order ticked
    QString m_searchQuery;
    QString m_pendingSearch;
    bool m_loading = false;
    bool m_closed = false;

    QTimer *m_debounce;
    QWidget *m_header;
    QLineEdit *m_search;
    IconButton *m_back;
    IconButton *m_clear;
    QStackedLayout *m_body;
    QWidget *m_spinnerPage;
    ProgressSpinner *m_spinner;
    QWidget *m_emptyPage;
    QWidget *m_emptyIcon;
    QLabel *m_emptyText;
    QPushButton *m_add;
    LazyListView *m_list;
    PaginationLoader *m_loader;
    QWidget *m_confirmBar;
    QPushButton *m_confirm;
};
