// Walks the real window over the in-process test back end in a loop for as long as asked, while
// the back end injects faults at random on a fixed seed: answers 0.1–3 s late, 500s, dropped
// connections and bodies that cannot be read on about one request in ten, and once near the end a
// 401 with the sign-in after it. One loop: every destination at both window classes; the
// invoices (sales and purchases, the status chips, paging to page 5, the side panel, a payment,
// an edit saved, a PDF saved, the print preview opened and closed, an invoice's page); the editor
// (a sale of three lines with 10 % off, paid in pounds, saved); an expense saved, deleted and
// restored from the trash; every report tab and period; every trash tab.
// Each step checks that what it did reached the back end or the screen. A step a fault kept from
// finishing is acted again where that is what a user does (save again), or its scene is given up,
// counted and the window brought back to the shell; a step that does not finish with no fault
// around it, or a check that fails, ends the run with a non-zero status.
//
//   bench_soak [--minutes N] [--seed S] [--one-in K] [--deadline SECONDS] [--explain]
//
// It prints a line a minute (steps, faults, resident memory and the heap's own figures) and ends
// with
//   soak: N min, S steps, F faults, rss first A MB last B MB
// (first: after the first whole loop, no scene of it given up to a fault), then the longest gap
// of the user-interface thread in its processor time, measured as bench_ui_stall does (a fault's
// wait is no processor time; the loops before the first whole one are warming up, apart).
// --explain adds the slowest event deliveries with the widget, the event and the step behind
// each, as bench_ui_stall's does.
// Goal: exit 0, B within 10 % of A, no step above 16 ms.

#include "app/navigator_bridge.h"
#include "app/startup.h"
#include "core/widgets/app_primary_button.h"
#include "core/widgets/app_text_field.h"
#include "core/widgets/details_panel_frame.h"
#include "core/widgets/icon_button.h"
#include "core/widgets/currency_toggle.h"
#include "core/widgets/menu_tile.h"
#include "features/auth/presentation/views/login_view.h"
#include "features/auth/presentation/widgets/auth_input_field.h"
#include "features/dashboard/presentation/views/dashboard_destinations.h"
#include "features/dashboard/presentation/widgets/bottom_navigation_bar.h"
#include "features/dashboard/presentation/widgets/desktop_navigation_rail.h"
#include "features/dashboard/presentation/widgets/navigation_item.h"
#include "features/expenses/presentation/bloc/expenses_bloc.h"
#include "features/expenses/presentation/views/expense_form_view.h"
#include "features/expenses/presentation/views/expenses_view.h"
#include "features/invoices/presentation/bloc/invoice_bloc.h"
#include "features/invoices/presentation/views/create_invoice_view.h"
#include "features/invoices/presentation/views/invoice_details_view.h"
#include "features/invoices/presentation/views/invoice_list_view.h"
#include "features/invoices/presentation/widgets/invoice_discount_section.h"
#include "features/invoices/presentation/widgets/invoice_person_dropdown.h"
#include "features/invoices/presentation/widgets/invoice_search_screen.h"
#include "features/payments/presentation/views/payment_form_view.h"
#include "features/reports/presentation/bloc/reports_bloc.h"
#include "features/reports/presentation/views/reports_view.h"
#include "features/reports/presentation/views/widgets/debts_report_body.h"
#include "features/reports/presentation/views/widgets/inventory_report_body.h"
#include "features/reports/presentation/views/widgets/sales_report_body.h"
#include "features/settings/presentation/views/trash_view.h"
#include "features/settings/presentation/views/widgets/trash_tab.h"
#include "kit/ui/side_panel.h"
#include "ui_walk.h"

#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTabBar>

#include <cmath>
#include <cstdio>
#include <unistd.h>
#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace {

using nlohmann::json;

// runStep() calls act once and then polls ready between turns of the event loop until it returns
// true. ready may therefore run many times on a half-built screen and has to cope with pages that
// are not there yet. The lambdas live as long as the scene, so they capture the builder's locals
// by value and look widgets up afresh at each call.
struct SoakStep
{
    QString name;
    std::function<void()> act;
    std::function<bool()> ready;  // done: what it did is on the screen or on the back end
    // An act marked for retry can run several times in one step, so it must bear repeating: the
    // saving steps first look whether their form is still open, and do nothing when it has already
    // closed.
    bool retry = false;           // acted again when a fault kept it from finishing
};

// Steps run in order, and the first one that does not finish ends the scene. A later step may thus
// rely on what the earlier ones left on the screen or in the members of Soak.
struct Scene
{
    QString name;
    QList<SoakStep> steps;
};

// What the heaps hold for the program, and what they keep freed (glibc): resident memory that
// grows while the first stays flat is the allocator keeping freed memory, not a leak.
struct HeapFigures
{
    double inUseMb = 0;
    double keptFreeMb = 0;
};

// Without glibc both figures stay 0, and the report then prints 0.0 for them.
HeapFigures heapFigures()
{
    HeapFigures figures;
#ifdef __GLIBC__
    const struct mallinfo2 info = mallinfo2();
    // Large blocks are mapped on their own and counted in hblkhd, not in the arenas' uordblks, so
    // both are added to get what the program holds.
    figures.inUseMb = double(info.uordblks + info.hblkhd) / (1024.0 * 1024.0);
    figures.keptFreeMb = double(info.fordblks) / (1024.0 * 1024.0);
#endif
    return figures;
}

// The resident memory's parts (/proc/self/status): anonymous (the heaps, the stacks) and the
// pages of files (the libraries' code, first touched when a path first runs).
struct ResidentParts
{
    double anonMb = 0;
    double fileMb = 0;
};

// Returns zeros when the status file cannot be opened; the figures are for the report and decide
// nothing.
ResidentParts residentParts()
{
    ResidentParts parts;
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return parts;
    // A line reads like "RssAnon:    51200 kB". simplified() turns the tabs and runs of spaces
    // into single spaces, so that the number is always field 1; 51200 kB divided by 1024 gives 50
    // MB. The empty piece after the last newline has one field and is skipped.
    for (const QByteArray &line : status.readAll().split('\n')) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (fields.size() < 2)
            continue;
        if (fields[0] == "RssAnon:")
            parts.anonMb = fields[1].toDouble() / 1024.0;
        else if (fields[0] == "RssFile:")
            parts.fileMb = fields[1].toDouble() / 1024.0;
    }
    return parts;
}

double residentMb()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    // The second field of statm is the resident size in pages, not bytes: 25600 pages of 4096
    // bytes make 100 MB. The first field is the whole address space and is of no use here.
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.size() > 1 ? fields[1].toDouble() * double(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0) : 0;
}

qint64 cents(double dollars)
{
    return std::llround(dollars * 100.0);
}

// Lives on the user-interface thread and drives the window from there, while the test back end is
// reached only through m_backend.run(). It owns neither the application, the back end nor the
// meter, so all three must outlive it. The members at the end carry values from one step to a
// later one.
class Soak
{
public:
    // The deadline comes in seconds and is kept in milliseconds: 60 becomes 60000. The minutes may
    // be a fraction.
    Soak(App &app, BackendHost &backend, StallMeter &meter, double minutes, int deadlineS, QString desktop)
        : m_app(app), m_backend(backend), m_meter(meter), m_minutes(minutes), m_deadlineMs(deadlineS * 1000),
          m_desktop(std::move(desktop))
    {
    }

    // Only stores the settings; run() hands them to the back end after the first sign-in, so this
    // has to be called before run().
    void setFaults(RandomFaults faults) { m_faultsConfig = std::move(faults); }
    // With --explain, the slowest event deliveries are printed before the last line.
    void setTiming(const TimingApplication *timing) { m_timing = timing; }
    int run();

private:
    // --- the back end, read and changed on its own thread
    TestBackend::RandomFaultCounts faultCounts()
    {
        // The lambda fills this local by reference and the local is returned straight after, so
        // the helper depends on run() coming back only when the lambda has finished. The helpers
        // below work in the same way and hand back copies, which the steps can read without
        // touching the back end's own data.
        TestBackend::RandomFaultCounts counts;
        m_backend.run([this, &counts] { counts = m_backend.backend().randomFaultCounts(); });
        return counts;
    }
    // The total is used only by comparing two readings: a rise between them means that a fault
    // fell in that span.
    int faults() { return faultCounts().total(); }
    json shopCollection(const std::string &name)
    {
        json copy;
        m_backend.run([this, &copy, &name] { copy = m_backend.shop().collection(name); });
        return copy;
    }
    // An empty result means that no such record is in the live collection. The expense steps rely
    // on this to tell a deleted expense from a restored one.
    std::optional<json> shopFind(const std::string &name, qint64 id)
    {
        std::optional<json> found;
        m_backend.run([this, &found, &name, id] { found = m_backend.shop().find(name, id); });
        return found;
    }
    json shopTrash(const std::string &name)
    {
        json copy;
        m_backend.run([this, &copy, &name] { copy = m_backend.shop().trashOf(name); });
        return copy;
    }

    // --- the window
    DashboardView *shell() const { return m_app.shell(); }
    QWidget *screen() const { return m_app.screen(); }
    template<typename T>
    T *screenAs() const { return qobject_cast<T *>(screen()); }
    // Returns a check to be made later, not an answer for now, since the screen changes only after
    // the step's act. The name is matched by its beginning, while topIs() wants the whole name.
    std::function<bool()> screenIs(const QString &name) const
    {
        return [this, name] { return screen() && screen()->objectName().startsWith(name) && settled(); };
    }
    std::function<bool()> topIs(const QString &name) const
    {
        return [this, name] { return m_app.top() && m_app.top()->objectName() == name && settled(); };
    }
    // Depth 1 alone would not do, because the login page also stands at depth 1 once the session
    // has ended; shell() tells the two apart.
    bool shellOnTop() const { return m_app.navigator() && m_app.navigator()->depth() == 1 && shell() && settled(); }
    // The shell is looked up at the moment of the press. Scenes are built once for the whole run,
    // and signing in again opens another shell, so a pointer taken while building would go stale.
    std::function<void()> rail(int index) const
    {
        return [this, index] { if (shell()) press(shell()->rail()->item(index)); };
    }
    // Does nothing at depth 1, so a repeated call cannot pop the shell itself.
    std::function<void()> back() const
    {
        return [this] { if (m_app.navigator() && m_app.navigator()->depth() > 1) m_app.navigator()->pop(); };
    }
    // The window class is read from which navigation widget is showing, not from the width, so a
    // step after a resize waits until the layout has really switched.
    bool wide() const { return shell() && shell()->rail()->isVisible(); }
    bool narrow() const { return shell() && shell()->bottomBar()->isVisible(); }

    // --- the run
    void note(const QString &what) { std::fprintf(stderr, "soak: %s%s\n", qPrintable(what), qPrintable(describe())); }
    // what the screen holds, for a step that did not finish
    QString describe() const
    {
        // Stays empty on other screens. Each part starts with its own space, so that note() and
        // fail() can append the text as it is.
        QString text;
        if (auto *list = screenAs<InvoiceListView>()) {
            if (const auto *loaded = std::get_if<InvoicesLoaded>(&list->bloc()->state()))
                text = QStringLiteral(" (invoices: %1 loaded, page %2, more %3, loading more %4, scroll %5 of %6)")
                           .arg(loaded->invoices.size()).arg(loaded->currentPage).arg(loaded->hasMore).arg(loaded->isLoadingMore)
                           .arg(list->list()->verticalScrollBar()->value()).arg(list->list()->verticalScrollBar()->maximum());
            else
                text = QStringLiteral(" (invoices: state %1)").arg(list->bloc()->state().index());
        }
        if (auto *trash = qobject_cast<TrashView *>(m_app.top())) {
            TrashTab *tab = trash->currentTab();
            QStringList rows;
            for (TrashRow *row : tab ? tab->rows() : QList<TrashRow *>())
                rows << row->objectName();
            text += QStringLiteral(" (trash tab %1: %2; expense %3)").arg(tab ? tab->type() : QString(), rows.join(QLatin1Char(' ')))
                        .arg(m_expenseId);
        }
        return text;
    }
    // Records the failure but does not stop anything by itself. runStep() and runScene() look at
    // m_failed and unwind from there, which lets a ready check call this in the middle of its work
    // and still return normally.
    void fail(const QString &what)
    {
        std::fprintf(stderr, "soak: FAILED %s%s (screen \"%s\", top \"%s\", dialog \"%s\")\n", qPrintable(what), qPrintable(describe()),
                     screen() ? qPrintable(screen()->objectName()) : "", m_app.top() ? qPrintable(m_app.top()->objectName()) : "",
                     topDialog() ? qPrintable(topDialog()->objectName()) : "");
        m_failed = true;
    }
    // Half a minute works too: 0.5 gives 30000 ms. The clock starts before the first sign-in, so
    // that time counts.
    bool timeIsUp() const { return m_clock.elapsed() >= qint64(m_minutes * 60000.0); }
    void tick();
    bool waitTicking(const std::function<bool()> &condition, int timeoutMs);
    // The window left alone for a few seconds, as a user's pause, before the memory is read:
    // the program gives freed memory back a couple of seconds after a screen closes, and a
    // reading in the middle of a step sees what that step holds for a moment.
    void standIdle();
    static constexpr int kIdleMs = 3000;
    // done: the step's check held. faulted: it did not finish, but faults had been counted, so the
    // scene is dropped and the run goes on. failed: the run ends, with m_failed set.
    enum class Outcome { done, faulted, failed };
    Outcome runStep(const QString &scene, const SoakStep &step, int faultsBefore);
    Outcome runScene(const Scene &scene);
    bool recover();
    bool signIn(QWidget *loginPage);

    QList<Scene> scenes();
    Scene destinationsWide();
    Scene destinationsNarrow();
    Scene invoices();
    Scene editor();
    Scene expenses();
    Scene reports();
    Scene trash();
    Scene sessionEnds();

    App &m_app;
    BackendHost &m_backend;
    StallMeter &m_meter;
    double m_minutes;
    const TimingApplication *m_timing = nullptr;
    int m_deadlineMs;
    QString m_desktop;
    RandomFaults m_faultsConfig;
    QElapsedTimer m_clock;
    bool m_failed = false;
    // Until this is set, step names carry the "(warming up) " prefix and the time limit cannot cut
    // a loop short between two scenes.
    bool m_firstLoopDone = false;
    int m_loop = 0;
    int m_steps = 0;
    int m_minute = 0;
    int m_faultedScenes = 0;
    int m_retries = 0;
    // The fault total when the latest scene began. runScene() hands it to the scene after that one
    // as its starting point.
    int m_faultsAtPreviousScene = 0;
    // Stays 0 when the run ends before a loop has counted as the first one.
    double m_rssFirst = 0;
    QHash<QString, int> m_faultedByScene;
    // what one loop's steps leave for the next ones
    qint64 m_expenseId = 0;
    // The invoice that the payment steps, and later the edit steps, work on. Each pair sets it
    // from the side panel when its form is opened.
    qint64 m_invoiceId = 0;
    // The price, in cents, that the edit must leave on the back end; 0 means that it has not been
    // typed in yet.
    qint64 m_editedCents = 0;
    // A mark taken before an action and compared after it. Its meaning changes with the steps: the
    // number of payments on an invoice, the second at which a PDF was asked for, or the highest
    // invoice id before a new sale. The step that starts such a span must set it.
    int m_before = 0;
};

// Called at each turn of waitTicking(), so the minute line also comes out during a long wait. It
// prints only when a new minute is reached; if one turn runs from minute 3 into minute 5, minute 4
// gets no line.
void Soak::tick()
{
    const int minute = int(m_clock.elapsed() / 60000);
    if (minute <= m_minute)
        return;
    m_minute = minute;
    const TestBackend::RandomFaultCounts counts = faultCounts();
    const HeapFigures heap = heapFigures();
    const ResidentParts parts = residentParts();
    std::printf("soak: minute %d: %d steps, %d faults (%d late, %d 500, %d dropped, %d unreadable), %d scenes given up, "
                "rss %.1f MB (anonymous %.1f, files %.1f; heap in use %.1f MB, kept free %.1f MB)\n",
                minute, m_steps, counts.total(), counts.delayed, counts.failed, counts.dropped, counts.unreadable,
                m_faultedScenes, residentMb(), parts.anonMb, parts.fileMb, heap.inUseMb, heap.keptFreeMb);
    std::fflush(stdout);
}

void Soak::standIdle()
{
    // The step's name is put back afterwards. Meanwhile gaps are booked under "(idle)", whose
    // bracket keeps them out of the figure held against the 16 ms goal.
    const QString step = m_meter.step();
    m_meter.setStep(QStringLiteral("(idle)"), false);
    QElapsedTimer clock;
    clock.start();
    // The limit is a second longer than the pause, so it is the condition that normally ends the
    // wait.
    waitTicking([&clock] { return clock.elapsed() >= kIdleMs; }, kIdleMs + 1000);
    m_meter.setStep(step, false);
}

// The condition is tried before the time, so one that already holds returns true without a turn of
// the loop. A false result only says that the time ran out; the caller decides what that means.
bool Soak::waitTicking(const std::function<bool()> &condition, int timeoutMs)
{
    QElapsedTimer clock;
    clock.start();
    while (!condition()) {
        if (clock.elapsed() > timeoutMs)
            return false;
        pass();
        tick();
    }
    return true;
}

// Waits in slices of half a second and takes stock after each: act again, give the scene up, fail
// the run, or wait on. faultsBefore is the total from which a rise counts as a fault that could
// explain the delay.
Soak::Outcome Soak::runStep(const QString &scene, const SoakStep &step, int faultsBefore)
{
    // Names in brackets are left out of the figure set against the goal, so the prefix keeps the
    // first runs of each path, with their one-time loading, apart from later ones.
    m_meter.setStep((m_firstLoopDone ? QString() : QStringLiteral("(warming up) ")) + scene + QStringLiteral(": ") + step.name,
                    false);
    step.act();
    ++m_steps;
    QElapsedTimer clock;
    clock.start();
    qint64 lastAct = 0;
    int attempts = 0;
    while (true) {
        // A ready check may call fail() and return false; testing m_failed here ends the wait at
        // once instead of letting it run on to the deadline.
        if (waitTicking([&step, this] { return m_failed || step.ready(); }, 500))
            break;
        const int now = faults();
        const bool faulted = now > faultsBefore;
        // again, as a user would, once a fault has had its say (its wait is at most 3 s)
        if (step.retry && faulted && clock.elapsed() - lastAct > 4000 && attempts < 4) {
            // For a fault early in the step the repeats fall at about 4, 8 and 12 s, and the 15 s
            // limit below then gives the scene up. lastAct is set after the act, so time spent in
            // it does not shorten the next wait.
            ++attempts;
            ++m_retries;
            step.act();
            lastAct = clock.elapsed();
            continue;
        }
        // a fault's wait is at most 3 s; a faulted step has had its chance well before this
        if (faulted && clock.elapsed() > 15000)
            return Outcome::faulted;
        // With no fault in sight nothing excuses the delay, so passing the deadline ends the whole
        // run and not just the scene.
        if (clock.elapsed() > m_deadlineMs) {
            fail(QStringLiteral("\"%1: %2\" did not finish in %3 s").arg(scene, step.name).arg(m_deadlineMs / 1000));
            return Outcome::failed;
        }
    }
    // A check can fail and still return true, as when a sale is stored once but with wrong
    // amounts. The flag is therefore looked at before the step counts as done.
    if (m_failed)
        return Outcome::failed;
    idle(100);  // what the step set off after it looked done
    return Outcome::done;
}

Soak::Outcome Soak::runScene(const Scene &scene)
{
    // a fault in the scene before may have left its mark on this one (a list fetched then)
    const int faultsBefore = m_faultsAtPreviousScene;
    // The window for blame reaches back one scene. If the totals at the start of three scenes are
    // 3, 5 and 9, the third scene is judged against 5, so faults 6 to 9 can explain a delay in it
    // as well as new ones.
    m_faultsAtPreviousScene = faults();
    for (const SoakStep &step : scene.steps) {
        const Outcome outcome = runStep(scene.name, step, faultsBefore);
        if (m_failed)
            return Outcome::failed;
        if (outcome == Outcome::done)
            continue;
        if (outcome == Outcome::faulted) {
            note(QStringLiteral("minute %1: \"%2: %3\" given up after a fault").arg(m_clock.elapsed() / 60000).arg(scene.name, step.name));
            ++m_faultedScenes;
            // Counted by scene and step together, for the list at the end that shows where faults
            // stop the walk most often.
            ++m_faultedByScene[scene.name + QStringLiteral(": ") + step.name];
            // Later scenes start by pressing the rail or the bottom bar, so they need the bare
            // shell. If it cannot be reached, going on would only bring failures with misleading
            // names.
            if (!recover()) {
                fail(QStringLiteral("the window did not come back to the shell after \"%1: %2\"").arg(scene.name, step.name));
                return Outcome::failed;
            }
        }
        return outcome;
    }
    return Outcome::done;
}

// Fills in the form and presses the button, but does not wait; the caller has to wait for the
// shell. A null page or one that is not the login page gives false and changes nothing.
bool Soak::signIn(QWidget *loginPage)
{
    auto *login = qobject_cast<LoginView *>(loginPage);
    if (!login)
        return false;
    login->emailField()->lineEdit()->setText(m_backend.demoEmail());
    login->passwordField()->lineEdit()->setText(m_backend.demoPassword());
    press(login->loginButton());
    return true;
}

// Back to the shell at 1280 × 800 with nothing over it, after a scene a fault stopped.
bool Soak::recover()
{
    // Works in rounds for up to a minute, because closing one layer may bring up another: close
    // the dialogs, pop one page, restore the width, sign in if the login page is showing, then
    // give the window 2 s to reach the shell.
    m_meter.setStep(QStringLiteral("(recovering)"), false);
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 60000) {
        for (QWidget *top : QApplication::topLevelWidgets()) {
            auto *dialog = qobject_cast<QDialog *>(top);
            if (dialog && dialog->isVisible()) {
                // The session dialog is answered with its own button, the same way the session
                // scene goes on to the login page. Other dialogs are simply rejected.
                if (auto *ok = dialog->findChild<QAbstractButton *>(QStringLiteral("session_expired_ok")))
                    press(ok);
                else
                    dialog->reject();
            }
        }
        // One page a round, so a deeper stack comes down over several rounds with a wait between
        // them.
        if (m_app.navigator() && m_app.navigator()->depth() > 1)
            m_app.navigator()->pop();
        if (m_app.window->width() != 1280)
            m_app.window->resize(1280, 800);
        // Needed when a scene is given up between the 401 and the new sign-in: there is no shell
        // to go back to until the login is done again.
        if (!shell() && m_app.navigator() && qobject_cast<LoginView *>(m_app.navigator()->top()) && settled())
            signIn(m_app.navigator()->top());
        if (waitTicking([this] { return !topDialog() && shellOnTop() && wide(); }, 2000))
            return true;
    }
    return false;
}

Scene Soak::destinationsWide()
{
    Scene scene{QStringLiteral("wide")};
    const auto &destinations = railDestinations();
    for (int i = 1; i <= int(destinations.size()); ++i) {
        // Counting from 1 and taking the remainder visits the first destination last: with nine
        // destinations the order is 1 to 8, then 0.
        const int index = i % int(destinations.size());
        scene.steps.append({QStringLiteral("rail ") + destinations[index].key, rail(index), [this, index] {
            return shell() && shell()->rail()->selectedIndex() == index && screen() && settled(); }});
    }
    return scene;
}

// The resize at the start brings up the bottom bar, and the one at the end brings back the rail,
// which the other scenes press. If the scene is given up halfway, recover() restores the width.
Scene Soak::destinationsNarrow()
{
    Scene scene{QStringLiteral("narrow")};
    scene.steps.append({QStringLiteral("window 960 × 700"), [this] { m_app.window->resize(960, 700); },
                        [this] { return narrow() && settled(); }});
    // Stops before the "more" item, which opens a menu and is walked separately below.
    for (int index = 0; index < bottomBarMoreIndex; ++index) {
        scene.steps.append({QStringLiteral("bottom bar %1").arg(index), [this, index] { press(shell()->bottomBar()->item(index)); },
                            [this, index] { return shell()->bottomBar()->selectedIndex() == index && screen() && settled(); }});
    }
    // an invoice's page, as a row opens it in a narrow window
    const auto list = [this] { return screenAs<InvoiceListView>(); };
    scene.steps.append({QStringLiteral("invoices"), [this] { press(shell()->bottomBar()->item(2)); }, [list] {
        return list() && std::holds_alternative<InvoicesLoaded>(list()->bloc()->state()) && firstRow(list()->list()) && settled(); }});
    // Waiting for a finished refresh as well as for visible lines makes sure that the page's own
    // request was answered before the next step leaves it.
    scene.steps.append({QStringLiteral("an invoice's page"), [list] { enter(firstRow(list()->list())); }, [this] {
        auto *page = qobject_cast<InvoiceDetailsView *>(m_app.top());
        return page && page->refreshesDone() > 0 && !page->lineTexts().isEmpty() && settled(); }, true});
    scene.steps.append({QStringLiteral("back from the invoice's page"), back(), [this] { return shellOnTop(); }});
    scene.steps.append({QStringLiteral("more menu"), [this] { press(shell()->bottomBar()->item(bottomBarMoreIndex)); },
                        screenIs(QStringLiteral("more_menu"))});
    for (const QString &key : {QStringLiteral("categories"), QStringLiteral("expenses"), QStringLiteral("suppliers"),
                               QStringLiteral("reports"), QStringLiteral("settings")}) {
        // The menu is a screen inside the shell at depth 1, and a tile's page is pushed on top of
        // it, hence depth 2. Going back after each page uncovers the menu again for the next tile.
        scene.steps.append({QStringLiteral("more: ") + key, [this, key] {
            if (screen())
                press(screen()->findChild<MenuTile *>(QStringLiteral("more_tile_") + key)); },
                            [this] { return m_app.navigator()->depth() == 2 && settled(); }});
        scene.steps.append({QStringLiteral("back from ") + key, back(), [this] { return shellOnTop(); }});
    }
    scene.steps.append({QStringLiteral("window 1280 × 800"), [this] { m_app.window->resize(1280, 800); },
                        [this] { return wide() && settled(); }});
    return scene;
}

Scene Soak::invoices()
{
    Scene scene{QStringLiteral("invoices")};
    // Null while another screen is showing, so the checks below test it before use. loaded is
    // likewise null while the list is in another state, such as loading.
    const auto list = [this] { return screenAs<InvoiceListView>(); };
    const auto loaded = [list]() -> const InvoicesLoaded * {
        InvoiceListView *view = list();
        return view ? std::get_if<InvoicesLoaded>(&view->bloc()->state()) : nullptr;
    };
    // Builds a check that the list is loaded with the wanted side and status chip selected and no
    // further page on its way. Without the side and the chip, the list from before the press could
    // pass for the new one.
    const auto shows = [list, loaded](bool sale, const QString &status) { return [list, loaded, sale, status] {
        return loaded() && !loaded()->isLoadingMore && list()->isSale() == sale && list()->selectedStatus() == status
               && settled(); }; };
    // The panel has to be at its full width and its details refreshed at least once with no
    // refresh running, because the following steps read the invoice from it and press its buttons.
    const auto panelReady = [list] {
        InvoiceListView *view = list();
        return view && view->sidePanel()->currentWidth() == SidePanel::defaultWidth && view->panelDetails()
               && view->panelDetails()->refreshesDone() > 0 && !view->panelDetails()->isRefreshing() && settled(); };
    // Opens whatever row comes first, so the chip pressed before it decides which invoice that is.
    const auto openPanel = [list] { if (list()) enter(firstRow(list()->list())); };
    const QString all = InvoiceModel::filterAll;

    scene.steps.append({QStringLiteral("sales"), rail(2), shows(true, all)});
    scene.steps.append({QStringLiteral("purchases"), [list] { press(list()->toggleButton(false)); }, shows(false, all), true});
    scene.steps.append({QStringLiteral("sales again"), [list] { press(list()->toggleButton(true)); }, shows(true, all), true});
    // The chip for all comes last, which leaves the list unfiltered for the paging that follows.
    for (const QString &status : {QStringLiteral("paid"), QStringLiteral("partial"), QStringLiteral("unpaid"), all}) {
        scene.steps.append({QStringLiteral("chip ") + status, [list, status] { press(list()->chip(status)); },
                            shows(true, status), true});
    }
    // paged as a reader scrolls down, to page 5
    scene.steps.append({QStringLiteral("paged to page 5"), [] {}, [list, loaded] {
        // The scrolling is done by this check itself, once at each poll, and the act is empty. It
        // returns true only when page 5 is in and nothing more is loading.
        if (!loaded())
            return false;
        if (loaded()->currentPage >= 5 && !loaded()->isLoadingMore && settled())
            return true;
        // up a little and down to the end again, as a reader does when a page failed to come
        QScrollBar *bar = list()->list()->verticalScrollBar();
        // A scroll bar already at its end sends no signal when it is set to the same value. Moving
        // 300 up first makes the next line a real change, which can set off the loading again.
        if (!loaded()->isLoadingMore && bar->value() == bar->maximum())
            bar->setValue(std::max(0, bar->maximum() - 300));
        bar->setValue(bar->maximum());
        return false; }, true});

    // a payment of $1 (or what remains, when less) on the first partly paid sale, from its side
    // panel: each loop's own sale keeps that list from running out
    scene.steps.append({QStringLiteral("chip partial"), [list] { press(list()->chip(QStringLiteral("partial"))); },
                        [shows, list] { return shows(true, QStringLiteral("partial"))() && firstRow(list()->list()); }, true});
    scene.steps.append({QStringLiteral("side panel of a partly paid sale"), openPanel, [list, panelReady] {
        return panelReady() && list()->panelDetails()->payButton(); }, true});
    const auto paymentForm = [] { return findShown<PaymentFormView>(QStringLiteral("payment_form")); };
    scene.steps.append({QStringLiteral("payment form"), [this, list] {
        // The invoice and its number of payments are noted before the form opens, so that the next
        // step can tell its own payment from older ones.
        m_invoiceId = list()->panelDetails()->currentInvoice().id;
        m_before = 0;
        for (const json &payment : shopCollection("payments"))
            m_before += intOf(payment, "invoice_id") == m_invoiceId ? 1 : 0;
        press(list()->panelDetails()->payButton());
    }, [paymentForm] { return paymentForm() && settled(); }});
    scene.steps.append({QStringLiteral("payment saved"), [this, paymentForm] {
        PaymentFormView *form = paymentForm();
        if (!form)
            return;
        // The stored remainder caps the amount: with 15.00 left the form gets "1.00", with 0.40
        // left it gets "0.40". Should the invoice not be found, a dollar is tried.
        const std::optional<json> invoice = shopFind("invoices", m_invoiceId);
        const qint64 remaining = invoice ? cents(invoice->value("remaining", 0.0)) : 100;
        form->amountField()->setText(QString::number(double(std::min<qint64>(100, remaining)) / 100.0, 'f', 2));
        if (form->submitButton()->isEnabled())
            press(form->submitButton());
    }, [this, paymentForm] {
        if (paymentForm() || !settled())
            return false;
        int count = 0;
        for (const json &payment : shopCollection("payments"))
            count += intOf(payment, "invoice_id") == m_invoiceId ? 1 : 0;
        // The save may be pressed again after a fault. If an earlier press had been stored
        // although its answer was lost, and the repeat were stored too, the customer would be
        // charged twice; that ends the run.
        if (count > m_before + 1)
            fail(QStringLiteral("the payment reached the back end %1 times").arg(count - m_before));
        return count == m_before + 1;
    }, true});

    // an edit of the newest sale saved: its first line's price a dollar up
    const auto invoiceEditor = [] { return findShown<CreateInvoiceView>(QStringLiteral("create_invoice")); };
    scene.steps.append({QStringLiteral("chip all"), [list, all] { press(list()->chip(all)); },
                        [shows, list, all] { return shows(true, all)() && firstRow(list()->list()); }, true});
    scene.steps.append({QStringLiteral("side panel of the newest sale"), openPanel, panelReady, true});
    scene.steps.append({QStringLiteral("edit"), [this, list] {
        m_invoiceId = list()->panelDetails()->currentInvoice().id;
        m_editedCents = 0;
        press(list()->panelFrame()->editButton());
    }, [invoiceEditor] {
        return invoiceEditor() && !invoiceEditor()->draft().cart().empty() && settled(); }});
    scene.steps.append({QStringLiteral("edit saved"), [this, invoiceEditor] {
        CreateInvoiceView *editor = invoiceEditor();
        if (!editor || editor->isSaving())
            return;
        // Only the first try types the price: 2.50 becomes 3.50, kept as 350 cents. A repeat just
        // presses save again, since working the price out anew from the edited line would add
        // another dollar.
        if (!m_editedCents) {
            const CartEntry &first = editor->draft().cart().front();
            m_editedCents = cents(first.price) + 100;
            editor->setPrice(first.key, double(m_editedCents) / 100.0);
        }
        press(editor->saveButton());
    }, [this, invoiceEditor] {
        if (invoiceEditor() || !settled())
            return false;
        // A closed editor is not taken as proof. The stored invoice must hold the new price on its
        // first line; the mark is then cleared.
        const std::optional<json> stored = shopFind("invoices", m_invoiceId);
        const bool saved = stored && stored->value("items", json::array()).is_array() && !(*stored)["items"].empty()
                           && cents((*stored)["items"][0].value("unit_price", 0.0)) == m_editedCents;
        if (saved)
            m_editedCents = 0;
        return saved;
    }, true});

    // the invoice's PDF saved to the desktop, and its print preview
    scene.steps.append({QStringLiteral("side panel again"), openPanel, panelReady, true});
    scene.steps.append({QStringLiteral("PDF saved"), [this, list] {
        // Kept in whole seconds, as the file times are compared in seconds below. A file written
        // within the same second still counts.
        m_before = int(QDateTime::currentSecsSinceEpoch());
        press(list()->panelDetails()->shareButton());
    }, [this] {
        if (!settled())
            return false;
        for (const QFileInfo &file : QDir(m_desktop).entryInfoList({QStringLiteral("*.pdf")}, QDir::Files)) {
            // PDFs from earlier loops stay in the folder, so older files are passed over, and so
            // is one below 1000 bytes. The header is then read to see that it is a PDF at all.
            if (file.lastModified().toSecsSinceEpoch() < m_before || file.size() < 1000)
                continue;
            QFile pdf(file.filePath());
            if (pdf.open(QIODevice::ReadOnly) && pdf.read(5) == "%PDF-")
                return true;
        }
        return false;
    }});
    scene.steps.append({QStringLiteral("print preview"), [list] { press(list()->panelDetails()->printButton()); },
                        previewShown(m_app)});
    scene.steps.append({QStringLiteral("print preview closed"), [this] { if (QDialog *preview = shownPreview(m_app)) preview->reject(); },
                        [this] { return !shownPreview(m_app) && settled(); }});
    scene.steps.append({QStringLiteral("side panel closed"), [list] { press(list()->panelFrame()->closeButton()); },
                        [list] { return list()->sidePanel()->currentWidth() == 0 && settled(); }});
    return scene;
}

// Builds one sale whose figures are known beforehand and follows it to the back end: three lines,
// 900 cents after the discount, 200 cents paid, customer 1. Changing an input in one step means
// changing the check in the last one.
Scene Soak::editor()
{
    Scene scene{QStringLiteral("editor")};
    const auto list = [this] { return screenAs<InvoiceListView>(); };
    const auto editor = [] { return findShown<CreateInvoiceView>(QStringLiteral("create_invoice")); };
    const auto picker = [] { return findShown<InvoiceSearchScreen>(QString()); };
    scene.steps.append({QStringLiteral("sales"), [this] {
        // three products with stock enough and prices whose tenth is whole cents: $2.50, $4.00
        // and $3.50 make $10.00, $9.00 after 10 % off (the walk's own work on the back end)
        m_backend.run([this] {
            // Done anew in each loop, so the stock starts at 500 again however many sales went
            // before.
            const double prices[] = {2.5, 4.0, 3.5};
            for (int id = 1; id <= 3; ++id)
                m_backend.shop().update("products", id, {{"quantity", 500}, {"sell_price", prices[id - 1]}});
        });
        press(shell()->rail()->item(2));
    }, [list] { return list() && std::holds_alternative<InvoicesLoaded>(list()->bloc()->state()) && settled(); }});
    scene.steps.append({QStringLiteral("new sale"), [this, list] {
        // Zero tells the saving step that it has not yet looked up the highest invoice id.
        m_before = 0;
        press(list()->actionButton(QStringLiteral("invoice")));
    },
                        [editor] { return editor() && !editor()->personDropdown()->isShowingPlaceholder() && settled(); }});
    scene.steps.append({QStringLiteral("person picker"), [editor] { press(editor()->personDropdown()->field()); }, [picker] {
        return picker() && !picker()->isLoading() && !picker()->rows().empty() && settled(); }});
    scene.steps.append({QStringLiteral("person picked"), [picker] {
        // The check after saving expects customer 1, so that row is searched for instead of taking
        // the first; the first row is only the fallback. The previous step has made sure that the
        // list is not empty.
        InvoiceSearchScreen *people = picker();
        for (std::size_t i = 0; i < people->rows().size(); ++i) {
            if (people->rows()[i].value("id", 0) == 1) {
                people->activate(int(i));
                return;
            }
        }
        people->activate(0);
    }, [editor, picker] { return editor() && editor()->draft().personId() && !picker() && settled(); }});
    scene.steps.append({QStringLiteral("three lines"), [this, editor] {
        std::vector<json> products;
        for (int id = 1; id <= 3; ++id) {
            if (std::optional<json> product = shopFind("products", id))
                products.push_back(*product);
        }
        editor()->addItemsToCart(products);
    }, [editor] { return editor()->draft().cart().size() == 3 && settled(); }});
    // 250 + 400 + 350 cents make 1000, and 10 % off leaves the 900 that the check waits for.
    scene.steps.append({QStringLiteral("10 % off"), [editor] {
        press(editor()->discountSection()->percentChip());
        editor()->discountSection()->field()->setText(QStringLiteral("10"));
    }, [editor] { return editor()->draft().totalCents() == 900 && settled(); }});
    // 26,000 pounds at 13,000 to the dollar are 2.00 dollars. The check reads that from the dollar
    // field, so the conversion has to have run before the sale is saved.
    scene.steps.append({QStringLiteral("paid in pounds"), [editor] {
        press(editor()->currencyToggle()->sypButton());
        editor()->rateField()->setText(QStringLiteral("13,000"));
        editor()->poundsField()->setText(QStringLiteral("26,000"));
    }, [editor] { return editor()->paidField()->text() == QLatin1String("2.00") && settled(); }});
    scene.steps.append({QStringLiteral("saved"), [this, editor] {
        CreateInvoiceView *view = editor();
        if (!view || view->isSaving())
            return;
        // The highest id is read before the first press only. Read again on a repeat, it would
        // take in a sale that the first press had stored although its answer was lost, and that
        // sale would no longer be counted as new.
        if (!m_before) {
            m_before = 0;
            for (const json &invoice : shopCollection("invoices"))
                m_before = std::max<int>(m_before, int(intOf(invoice, "id")));
        }
        press(view->saveButton());
    }, [this, editor] {
        if (editor() || !settled())
            return false;
        // Every invoice above the mark is taken as this step's work. There must be exactly one,
        // with the right amounts and the paid pounds in its note; two mean that a repeated save
        // was stored twice.
        const json all = shopCollection("invoices");
        int saved = 0;
        for (const json &invoice : all) {
            if (intOf(invoice, "id") <= m_before)
                continue;
            ++saved;
            const bool right = invoice.value("type", "") == "sale" && intOf(invoice, "customer_id") == 1
                               && invoice.value("items", json::array()).size() == 3 && cents(invoice.value("total", 0.0)) == 900
                               && cents(invoice.value("paid", 0.0)) == 200
                               && QString::fromStdString(invoice.value("note", "")).contains(QStringLiteral("26,000"));
            if (!right)
                fail(QStringLiteral("the sale reached the back end as %1").arg(QString::fromStdString(invoice.dump())));
        }
        if (saved > 1)
            fail(QStringLiteral("the sale reached the back end %1 times").arg(saved));
        if (saved == 1)
            m_before = 0;
        return saved == 1;
    }, true});
    return scene;
}

Scene Soak::expenses()
{
    Scene scene{QStringLiteral("expenses")};
    const auto view = [this] { return screenAs<ExpensesView>(); };
    const auto form = [] { return findShown<ExpenseFormView>(QStringLiteral("expense_form")); };
    // The loop number makes the title unique. Expenses are restored at the end of the scene and so
    // pile up from loop to loop; with one title for all, stored() could return an older one.
    const auto title = [this] { return QStringLiteral("مصروف الجولة %1").arg(m_loop); };
    const auto stored = [this, title]() -> std::optional<json> {
        for (const json &expense : shopCollection("expenses")) {
            if (QString::fromStdString(expense.value("title", "")) == title())
                return expense;
        }
        return std::nullopt;
    };
    scene.steps.append({QStringLiteral("list"), rail(4), [view] {
        return view() && std::holds_alternative<ExpensesLoaded>(view()->bloc()->state()) && view()->list()->count() > 0
               && settled(); }});
    scene.steps.append({QStringLiteral("add form"), [view] { press(view()->desktopAddButton()); },
                        [form] { return form() && settled(); }});
    scene.steps.append({QStringLiteral("saved"), [form, title] {
        // On a repeat the form may already have closed, and then nothing is left to do. If it is
        // still open, both fields are filled in again before the press.
        ExpenseFormView *shown = form();
        if (!shown)
            return;
        shown->titleField()->lineEdit()->setText(title());
        shown->amountField()->setText(QStringLiteral("12.50"));
        if (shown->saveButton()->isEnabled())
            press(shown->saveButton());
    }, [this, form, stored] {
        if (form() || !settled())
            return false;
        const std::optional<json> expense = stored();
        if (expense && cents(expense->value("amount", 0.0)) != 1250)
            fail(QStringLiteral("the expense reached the back end as %1").arg(QString::fromStdString(expense->dump())));
        // The id is learned here, from the back end, and the steps for the list, the deletion and
        // the trash find the expense by it.
        if (expense)
            m_expenseId = intOf(*expense, "id");
        return expense.has_value();
    }, true});
    scene.steps.append({QStringLiteral("shown in the list"), [] {}, [this, view] {
        const auto *loaded = view() ? std::get_if<ExpensesLoaded>(&view()->bloc()->state()) : nullptr;
        if (!loaded || !settled())
            return false;
        for (const json &item : loaded->expenses) {
            if (intOf(item, "id") == m_expenseId) {
                // The check also selects the expense, because the next step deletes whatever is
                // selected.
                view()->select(item);
                return true;
            }
        }
        return false;
    }});
    // The task is started and not waited for: the confirmation it brings up is answered only by
    // the next step, so waiting here would hold up the walk.
    scene.steps.append({QStringLiteral("delete asked"), [view] { view()->deleteSelected().then([] {}); },
                        [] { return findShown(QStringLiteral("delete_confirmation")) && settled(); }, true});
    scene.steps.append({QStringLiteral("deleted"), [view] {
        // On a repeat the dialog may be gone although the delete failed. The deletion is then
        // asked for again, and a further repeat confirms it.
        if (auto *confirm = findShown<QAbstractButton>(QStringLiteral("delete_confirmation_confirm")))
            press(confirm);
        else if (!topDialog() && view())
            view()->deleteSelected().then([] {});
    }, [this] {
        // Both halves matter: the expense must be gone from the live collection and present in the
        // trash, so one that simply vanished does not pass.
        if (topDialog() || !settled() || shopFind("expenses", m_expenseId))
            return false;
        for (const json &item : shopTrash("expenses")) {
            if (intOf(item, "id") == m_expenseId)
                return true;
        }
        return false;
    }, true});
    // restored from the trash
    const auto trashView = [this] { return qobject_cast<TrashView *>(m_app.top()); };
    scene.steps.append({QStringLiteral("settings"), rail(8), screenIs(QStringLiteral("settings"))});
    scene.steps.append({QStringLiteral("trash"), [this] {
        press(screen()->findChild<MenuTile *>(QStringLiteral("settings_tile_trash"))); }, topIs(QStringLiteral("trash"))});
    // The tab is found by its type, so the scene does not depend on the order of the tabs.
    int expensesTab = 0;
    for (int i = 0; i < TrashView::types().size(); ++i)
        expensesTab = TrashView::types()[i].type == QLatin1String("expenses") ? i : expensesTab;
    // Looked up by object name at each call, since the rows are rebuilt when a tab loads. Null
    // while the tab or the row is missing, which the steps use as "not there yet".
    const auto row = [this, trashView]() -> TrashRow * {
        TrashTab *tab = trashView() ? trashView()->currentTab() : nullptr;
        return tab ? tab->findChild<TrashRow *>(QStringLiteral("trash_row_%1").arg(m_expenseId)) : nullptr;
    };
    scene.steps.append({QStringLiteral("trash: expenses"), [trashView, expensesTab] {
        // (again after a fault: another tab first, so that this one loads anew)
        QTabBar *tabs = trashView()->tabBar();
        if (tabs->currentIndex() == expensesTab)
            tabs->setCurrentIndex((expensesTab + 1) % tabs->count());
        tabs->setCurrentIndex(expensesTab); }, [row] { return row() && settled(); }, true});
    scene.steps.append({QStringLiteral("restore asked"), [row] { press(row()->restoreButton()); },
                        [] { return findShown(QStringLiteral("confirmDialogConfirm")) && settled(); }});
    scene.steps.append({QStringLiteral("restored"), [row] {
        if (auto *confirm = findShown<QAbstractButton>(QStringLiteral("confirmDialogConfirm")))
            press(confirm);
        else if (!topDialog() && row())
            press(row()->restoreButton());
    }, [this] { return !topDialog() && settled() && shopFind("expenses", m_expenseId).has_value(); }, true});
    scene.steps.append({QStringLiteral("back from the trash"), back(), [this] { return shellOnTop(); }});
    return scene;
}

Scene Soak::reports()
{
    Scene scene{QStringLiteral("reports")};
    const auto view = [this] { return screenAs<ReportsView>(); };
    // Wraps a test of the bloc's state so that it runs only when the reports page is showing and
    // has settled.
    const auto reportIs = [view](auto check) { return [view, check] {
        return view() && settled() && check(view()->bloc()->state()); }; };
    scene.steps.append({QStringLiteral("sales"), rail(7), reportIs([](const ReportsState &s) {
        return std::holds_alternative<ProfitLossLoaded>(s); })});
    for (const QString &period : {QStringLiteral("week"), QStringLiteral("month"), QStringLiteral("year"), QStringLiteral("today")}) {
        scene.steps.append({QStringLiteral("sales of ") + period, [view, period] { press(view()->salesBody()->pill(period)); },
                            reportIs([period](const ReportsState &s) {
                                // Each period ends in the same state type, so the type alone would
                                // accept the report of the period before. The period stored in the
                                // state has to match as well.
                                const auto *loaded = std::get_if<ProfitLossLoaded>(&s);
                                return loaded && loaded->period == period; }), true});
    }
    // Profits and sales share the ProfitLossLoaded state; it is profitBody() that shows the tab
    // has really changed.
    scene.steps.append({QStringLiteral("profits"), [view] { press(view()->desktopTabs()[1]); }, [view] {
        return view() && view()->profitBody() && std::holds_alternative<ProfitLossLoaded>(view()->bloc()->state()) && settled(); },
                        true});
    scene.steps.append({QStringLiteral("inventory"), [view] { press(view()->desktopTabs()[2]); }, [view] {
        return view() && view()->inventoryBody() && std::holds_alternative<InventoryLoaded>(view()->bloc()->state()) && settled(); },
                        true});
    scene.steps.append({QStringLiteral("customers' debts"), [view] { press(view()->desktopTabs()[3]); }, [view] {
        return view() && view()->debtsBody() && std::holds_alternative<DebtsLoaded>(view()->bloc()->state()) && settled(); }, true});
    // Both lists of debts use DebtsLoaded, so showsSuppliers() is what tells the new list from the
    // old one.
    scene.steps.append({QStringLiteral("suppliers' debts"), [view] { press(view()->debtsBody()->suppliersButton()); }, [view] {
        return view()->debtsBody() && view()->debtsBody()->showsSuppliers() && std::holds_alternative<DebtsLoaded>(view()->bloc()->state())
               && settled(); }, true});
    scene.steps.append({QStringLiteral("customers' debts again"), [view] { press(view()->debtsBody()->customersButton()); }, [view] {
        return view()->debtsBody() && !view()->debtsBody()->showsSuppliers() && settled(); }, true});
    return scene;
}

Scene Soak::trash()
{
    Scene scene{QStringLiteral("trash")};
    scene.steps.append({QStringLiteral("settings"), rail(8), screenIs(QStringLiteral("settings"))});
    scene.steps.append({QStringLiteral("trash"), [this] {
        press(screen()->findChild<MenuTile *>(QStringLiteral("settings_tile_trash"))); }, topIs(QStringLiteral("trash"))});
    for (int tab = 1; tab <= TrashView::types().size(); ++tab) {
        // Tab 0 comes last, by the same remainder as in the walk along the rail. Every tab must
        // show at least one row, so the test shop needs something in the trash for each type.
        const int index = tab % int(TrashView::types().size());
        scene.steps.append({QStringLiteral("trash: ") + TrashView::types()[index].type, [this, index] {
            qobject_cast<TrashView *>(m_app.top())->tabBar()->setCurrentIndex(index); }, [this, index] {
            auto *view = qobject_cast<TrashView *>(m_app.top());
            TrashTab *tab = view ? view->currentTab() : nullptr;
            return tab && tab->type() == TrashView::types()[index].type && !tab->rows().isEmpty() && settled(); }});
    }
    scene.steps.append({QStringLiteral("back"), back(), [this] { return shellOnTop(); }});
    scene.steps.append({QStringLiteral("home"), rail(0), screenIs(QStringLiteral("home_content"))});
    return scene;
}

// The back end forgets the sign-in: the next request gets its 401, the session dialog says so,
// the login page replaces every page, and signing in again opens the shell.
Scene Soak::sessionEnds()
{
    Scene scene{QStringLiteral("session ends")};
    const auto list = [this] { return screenAs<InvoiceListView>(); };
    const auto sessionDialog = [] { return findShown<QAbstractButton>(QStringLiteral("session_expired_ok")); };
    scene.steps.append({QStringLiteral("sales"), rail(2), [list] {
        return list() && std::holds_alternative<InvoicesLoaded>(list()->bloc()->state()) && settled(); }});
    scene.steps.append({QStringLiteral("401"), [this, list] {
        // Revoking the sign-in shows nothing by itself; a request has to meet the 401. Switching
        // between sales and purchases makes the list send one, and a repeat switches back, which
        // sends another.
        m_backend.run([this] { m_backend.backend().revokeAllTokens(); });
        if (list())
            press(list()->toggleButton(!list()->isSale()));
    }, [sessionDialog] { return sessionDialog() != nullptr; }, true});
    // Depth 1 with the login page on top proves that the old pages were replaced and not merely
    // covered.
    scene.steps.append({QStringLiteral("session dialog closed"), [sessionDialog] { press(sessionDialog()); }, [this] {
        return m_app.navigator() && qobject_cast<LoginView *>(m_app.navigator()->top()) && m_app.navigator()->depth() == 1
               && !topDialog() && settled(); }});
    // Repeating this does no harm once the shell is up, because signIn() ignores a page that is
    // not the login page.
    scene.steps.append({QStringLiteral("signed in again"), [this] {
        if (m_app.navigator())
            signIn(m_app.navigator()->top());
    }, [this] { return shellOnTop() && screen() && wide(); }, true});
    return scene;
}

QList<Scene> Soak::scenes()
{
    // The narrow walk comes last, since the scenes before it press the rail of the wide window.
    // The list is built once and run again in each loop.
    return {destinationsWide(), invoices(), editor(), expenses(), reports(), trash(), destinationsNarrow()};
}

// Fills the shop, signs in without faults, then turns the faults on and loops over the scenes
// until the time is up or a check fails. After that it turns the faults off, reads the memory
// again and prints the report. Returns 3 on failure and 0 otherwise.
int Soak::run()
{
    // sales enough for five pages of ten, dated long ago so that they come last (the walk's own
    // work on the back end)
    m_backend.run([this] {
        // Tops up and does not simply add: with 12 sales present it inserts 48, numbered S-12 to
        // S-59. At ten to a page, 60 are enough for the walk to page 5.
        int sales = 0;
        for (const json &invoice : m_backend.shop().collection("invoices"))
            sales += QString::fromStdString(invoice.value("type", "")).startsWith(QLatin1String("sale")) ? 1 : 0;
        for (int i = sales; i < 60; ++i)
            m_backend.shop().insert("invoices", {{"customer_id", 2}, {"number", "S-" + std::to_string(i)}, {"type", "sale"},
                                                 {"total", 20.0}, {"paid", 5.0}, {"remaining", 15.0}, {"status", "partial"},
                                                 {"date", "2025-03-01"}});
    });
    m_clock.start();
    m_meter.setStep(QStringLiteral("(sign in)"), false);
    if (!waitTicking([this] { return qobject_cast<LoginView *>(m_app.root->firstScreen()) != nullptr; }, m_deadlineMs)) {
        fail(QStringLiteral("the login screen never came"));
        return 3;
    }
    signIn(m_app.root->firstScreen());
    if (!waitTicking([this] { return shellOnTop() && screen(); }, m_deadlineMs)) {
        fail(QStringLiteral("the first sign-in never finished"));
        return 3;
    }
    // faults from here on; the sign-in above is the run's start, not part of the walk
    m_backend.run([this] { m_backend.backend().setRandomFaults(m_faultsConfig); });

    const QList<Scene> all = scenes();
    const Scene session = sessionEnds();
    bool sessionEnded = false;
    while (!m_failed) {
        ++m_loop;
        // Compared after the loop to learn whether a scene was given up during it.
        const int givenUpBefore = m_faultedScenes;
        // the back end keeps the last 2,000 requests for the tests, which the walk never reads:
        // its memory is the back end's, not the program's, so it is not left to grow in the figures
        m_backend.run([this] { m_backend.backend().clearRequests(); });
        for (const Scene &scene : all) {
            // the 401 once, near the end
            if (!sessionEnded && m_clock.elapsed() >= qint64(m_minutes * 60000.0 * 0.9)) {
                // For a run of 30 minutes this comes due at minute 27, before the next scene to
                // start. The flag is set before the scene runs, so the 401 is not tried again even
                // if the scene is given up.
                sessionEnded = true;
                if (runScene(session) == Outcome::failed)
                    break;
            }
            // The time limit stops a loop between scenes only after the first counted loop. Before
            // that a loop runs to its end, so that even a very short run visits every scene.
            if (runScene(scene) == Outcome::failed || (m_firstLoopDone && timeIsUp()))
                break;
        }
        if (m_failed)
            break;
        // the first figure once every path has run: a loop with a scene given up to a fault skipped
        // the rest of that scene (the payment, the PDF and the preview, say), which later loops
        // then run for the first time; should faults keep every loop from being whole, the third
        // loop counts however it went
        const bool whole = m_faultedScenes == givenUpBefore;
        if (!m_firstLoopDone && (whole || m_loop >= 3)) {
            // Set before the pause and the reading, so that the steps of the next loop go by their
            // plain names.
            m_firstLoopDone = true;
            standIdle();
            m_rssFirst = residentMb();
            const HeapFigures heap = heapFigures();
            const ResidentParts parts = residentParts();
            std::printf("soak: first %s loop (loop %d) done in %.1f s, rss %.1f MB (anonymous %.1f, files %.1f; "
                        "heap in use %.1f MB, kept free %.1f MB)\n",
                        whole ? "whole" : "(not whole)", m_loop, m_clock.elapsed() / 1000.0, m_rssFirst, parts.anonMb,
                        parts.fileMb, heap.inUseMb, heap.keptFreeMb);
            std::fflush(stdout);
        }
        if (timeIsUp()) {
            // Reached when no scene started after the 90 % mark, as in a run shorter than one
            // loop. The result needs no look, because a failure is kept in m_failed and the loop
            // ends either way.
            if (!sessionEnded) {
                sessionEnded = true;
                runScene(session);
            }
            break;
        }
    }
    // Turned off before the pause and the last reading, so that both memory figures are taken with
    // the window at rest.
    m_backend.run([this] { m_backend.backend().setRandomFaults(std::nullopt); });
    m_meter.setStep(QStringLiteral("(end)"), false);

    const TestBackend::RandomFaultCounts counts = faultCounts();
    standIdle();
    const double rssLast = residentMb();
    std::printf("soak: %d loops, %d scenes given up to a fault, %d steps acted again after a fault\n", m_loop,
                m_faultedScenes, m_retries);
    for (auto it = m_faultedByScene.begin(); it != m_faultedByScene.end(); ++it)
        std::printf("  given up at \"%s\": %d\n", qPrintable(it.key()), it.value());
    std::printf("  faults: %d late, %d 500, %d dropped, %d unreadable; the 401 %s\n", counts.delayed, counts.failed,
                counts.dropped, counts.unreadable, sessionEnded ? "once" : "not reached");
    QList<QPair<double, QString>> byStep;
    double worst = 0;
    double worstAfterFirst = 0;
    // worst takes in everything, including the sign-in, the warming up and the recoveries. Only
    // names without an opening bracket go into the second figure, which is the one held against 16
    // ms.
    for (auto it = m_meter.worstByStep().begin(); it != m_meter.worstByStep().end(); ++it) {
        byStep.append({it.value().second, it.key()});
        worst = std::max(worst, it.value().second);
        if (!it.key().startsWith(QLatin1Char('(')))
            worstAfterFirst = std::max(worstAfterFirst, it.value().second);
    }
    std::sort(byStep.begin(), byStep.end(), [](const auto &a, const auto &b) { return a.first > b.first; });
    std::printf("  longest UI-thread gap in processor time: %.1f ms (after the first whole loop %.1f ms); goal 16 ms: %s\n", worst,
                worstAfterFirst, worstAfterFirst <= 16.0 ? "met" : "missed");
    for (qsizetype i = 0; i < std::min<qsizetype>(10, byStep.size()); ++i)
        std::printf("    %6.1f ms  %s\n", byStep[i].first, qPrintable(byStep[i].second));
    if (m_timing && m_timing->explain)
        m_timing->printSlowest();
    std::printf("soak: %.0f min, %d steps, %d faults, rss first %.1f MB last %.1f MB\n", m_clock.elapsed() / 60000.0, m_steps,
                counts.total(), m_rssFirst, rssLast);
    std::fflush(stdout);
    // Only a failed step or check changes the status. The gap and the growth in memory are printed
    // for the reader and do not affect it.
    return m_failed ? 3 : 0;
}

} // namespace

int main(int argc, char **argv)
{
    tuneAllocator();
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // the saved PDFs go to a desktop folder of the run's own
    QTemporaryDir home;
    // Both are set before the application object exists, so that paths looked up later lead into
    // the temporary folder. The configuration folder matters too, because on Linux a user's own
    // desktop location is read from there.
    qputenv("HOME", home.filePath(QStringLiteral("home")).toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", home.filePath(QStringLiteral("config")).toLocal8Bit());
    const QString desktop = home.filePath(QStringLiteral("home/Desktop"));
    QDir().mkpath(desktop);

    TimingApplication app(argc, argv);
    app.explain = app.arguments().contains(QStringLiteral("--explain"));
    QApplication::setApplicationName(QStringLiteral("vortelan-soak"));
    // The walk closes dialogs and previews by the hundred; none of these may make the application
    // quit.
    QApplication::setQuitOnLastWindowClosed(false);
    const QStringList args = app.arguments();
    // Falls back in three cases: the option is absent, it is the last word, or its value is not a
    // number. value() gives an empty string past the end of the list, and that fails to convert
    // like any other bad text, so a bare "--minutes" still means 30.
    const auto option = [&args](const QString &name, double fallback) {
        const qsizetype at = args.indexOf(name);
        bool ok = false;
        const double value = at >= 0 ? args.value(at + 1).toDouble(&ok) : fallback;
        return ok || at < 0 ? value : fallback;
    };
    const double minutes = option(QStringLiteral("--minutes"), 30);
    RandomFaults faults;
    faults.seed = quint32(option(QStringLiteral("--seed"), 38));
    faults.oneIn = int(option(QStringLiteral("--one-in"), 10));
    const int deadline = int(option(QStringLiteral("--deadline"), 60));

    // Locals are destroyed in reverse order, so the back end and the window's holder go before the
    // folder declared here.
    QTemporaryDir dir;
    BackendHost backend;
    App shell;
    if (const std::optional<QString> problem = prepareWalk(app, dir, backend, shell)) {
        std::fprintf(stderr, "soak: %s\n", qPrintable(*problem));
        return 1;
    }
    // the API client's 401 handling, as the program's start sets it up
    NavigatorBridge bridge;
    // Keeps a pointer to a local, which is why it is set back to null before main() returns.
    AppNavigator::setCurrent(&bridge);

    StallMeter meter;
    // The application object outlives the meter, which is declared later. Both pointers are
    // therefore cleared after the run, before the meter is destroyed.
    app.meter = &meter;
    app.beats = meter.beatCount();
    meter.start();
    meter.setStep(QStringLiteral("(start)"), false);
    shell.window->show();
    std::printf("soak: %.1f min, faults on one request in %d (seed %u)\n", minutes, faults.oneIn, faults.seed);
    std::fflush(stdout);
    Soak soak(shell, backend, meter, minutes, deadline, desktop);
    soak.setFaults(faults);
    soak.setTiming(&app);
    const int status = soak.run();
    app.meter = nullptr;
    app.beats = nullptr;

    AppNavigator::setCurrent(nullptr);
    // The window goes first, then the events it leaves behind are worked off. processEvents() does
    // not carry out deleteLater() requests and no exec() loop runs here, so these are sent
    // explicitly below.
    delete shell.window;
    QCoreApplication::processEvents();
    waitFor(settled, 5000);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    SecureStorageHelper::setStoreForTesting(nullptr);
    return status;
}
