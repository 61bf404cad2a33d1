// What reading JSON costs in memory and time, on the replies the client reads and on hostile ones.
// First, a customer's details with 10,000 invoices of three lines, every line carrying its
// product (the test back end's long history, about 14 MB): read as the details are read
// (readAccountDetailsJson, then the customer record, then the text the cache keeps), and beside it
// as one whole tree (nlohmann's own parser, and readJson, which refuses it). Then 32 MiB of empty
// maps, of empty lists and of digits (the most the client reads of one reply), each as a plain
// list for readJson and as the invoices of a person for readAccountDetailsJson: the time to refuse
// and the peak resident memory. Each step runs in a process of its own; its peak is that process's
// VmHWM, reset (clear_refs) once the text is made and the memory used to make it is given back,
// so it includes the text itself. Then the reader's speed on a products page against nlohmann's
// own parser, and 200,000 nested brackets.

#include "core/utils/json_reader.h"
#include "features/customers/data/models/customer_model.h"
#include "test_backend/demo_shop.h"

#include <QElapsedTimer>
#include <QFile>

#include <malloc.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>

using nlohmann::json;

namespace {

std::string productsPage(int count)
{
    json list = json::array();
    for (int i = 1; i <= count; ++i) {
        list.push_back({{"id", i},
                        {"name", "منتج تجريبي رقم " + std::to_string(i)},
                        {"sell_price", 1.5 * i},
                        {"quantity", i % 7},
                        {"category", {{"id", i % 12}, {"name", "قرطاسية"}}},
                        {"image", nullptr},
                        {"active", true}});
    }
    return json{{"data", list}, {"meta", {{"current_page", 1}, {"total", count}}}}.dump();
}

// The customer's details as the back end answers them: the customer with its invoices, newest
// first, each with its customer.
std::string longHistoryReply(int invoices)
{
    DemoShop shop(QStringLiteral(VORTELAN_BACKEND_SEED));
    const DemoShop::LongHistory made = shop.addLongHistory(invoices);
    json customer = *shop.find("customers", made.customerId);
    json history = json::array();
    for (const json &invoice : shop.collection("invoices")) {
        if (intOf(invoice, "customer_id") == made.customerId)
            history.push_back(shop.invoiceOut(invoice));
    }
    std::reverse(history.begin(), history.end());
    customer["invoices"] = std::move(history);
    return json{{"data", std::move(customer)}}.dump();
}

// `element` repeated as a list, up to `bytes` in all; as a person's invoices when `asDetails`.
std::string hostile(const std::string &element, std::size_t bytes, bool asDetails)
{
    const std::string head = asDetails ? R"({"data":{"id":1,"invoices":[)" : "[";
    const std::string tail = asDetails ? "]}}" : "]";
    std::string text;
    text.reserve(bytes);
    text += head;
    text += element;
    while (text.size() + 1 + element.size() + tail.size() <= bytes) {
        text += ',';
        text += element;
    }
    text += tail;
    return text;
}

// The process's peak resident memory since the last reset, in MiB (VmHWM of /proc/self/status).
double peakMiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
    }
    return -1;
}

// Starts a new peak from what is resident now, once freed memory is given back.
void resetPeak()
{
    malloc_trim(0);
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (clear.open(QIODevice::WriteOnly))
        clear.write("5");
}

double mib(std::size_t bytes)
{
    return double(bytes) / (1024.0 * 1024.0);
}

double msSince(const QElapsedTimer &timer)
{
    return double(timer.nsecsElapsed()) / 1e6;
}

// Best of a few rounds, in milliseconds.
double bestMs(const std::function<void()> &work)
{
    double best = 1e300;
    for (int round = 0; round < 7; ++round) {
        QElapsedTimer timer;
        timer.start();
        work();
        best = std::min(best, double(timer.nsecsElapsed()) / 1e6);
    }
    return best;
}

void compare(const char *what, const std::string &text, int repeat)
{
    std::size_t sink = 0;
    const double bounded = bestMs([&] {
        for (int i = 0; i < repeat; ++i)
            sink += readJson(text)->size();
    });
    const double plain = bestMs([&] {
        for (int i = 0; i < repeat; ++i)
            sink += json::parse(text).size();
    });
    const double megabytes = double(text.size()) * repeat / (1024.0 * 1024.0);
    std::printf("%-28s %8.1f KB x %4d  readJson %7.1f MB/s  nlohmann::json::parse %7.1f MB/s  ratio %.2f  (%zu)\n",
                what, double(text.size()) / 1024.0, repeat, megabytes / (bounded / 1000.0),
                megabytes / (plain / 1000.0), bounded / plain, sink % 10);
}

// Runs `step` in a child process, so each peak starts from the same small process; the step's
// result is the child's exit status.
bool inChild(const std::function<bool()> &step)
{
    std::fflush(stdout);
    const pid_t child = fork();
    if (child == 0) {
        const bool ok = step();
        std::fflush(stdout);
        _exit(ok ? 0 : 1);
    }
    int status = 0;
    return child > 0 && waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Reads the long history as the details are read; false when anything is missing.
bool legitLarge()
{
    const auto step = [](const std::function<bool(const std::string &)> &work) {
        return inChild([&] { return work(longHistoryReply(10000)); });
    };
    bool ok = step([](const std::string &text) {
        resetPeak();
        const double before = peakMiB();
        QElapsedTimer timer;
        timer.start();
        std::optional<json> read = readAccountDetailsJson(text);
        const double readMs = msSince(timer);
        std::size_t invoices = 0;
        double debt = 0;
        std::size_t cacheText = 0;
        double modelMs = 0;
        if (read) {
            timer.restart();
            const CustomerModel customer = CustomerModel::fromJson(read->at("data"));
            modelMs = msSince(timer);
            invoices = customer.invoices.size();
            debt = customer.debt;
            cacheText = read->at("data").dump().size();
        }
        std::printf("long history, 10,000 invoices, %.1f MiB of text, read as details: %s in %.0f ms, customer record "
                    "%.0f ms, %zu invoices, debt %.2f, cached as %.1f MiB; peak resident %.1f MiB (%.1f before)\n",
                    mib(text.size()), read ? "read" : "REFUSED", readMs, modelMs, invoices, debt, mib(cacheText),
                    peakMiB(), before);
        return read.has_value() && invoices == 10000;
    });
    ok = step([](const std::string &text) {
        resetPeak();
        const double before = peakMiB();
        QElapsedTimer timer;
        timer.start();
        const bool refused = !readJson(text).has_value();
        std::printf("the same as one whole tree with readJson: %s in %.0f ms; peak resident %.1f MiB (%.1f before)\n",
                    refused ? "refused" : "read", msSince(timer), peakMiB(), before);
        return true;
    }) && ok;
    ok = step([](const std::string &text) {
        resetPeak();
        const double before = peakMiB();
        QElapsedTimer timer;
        timer.start();
        const std::size_t size = json::parse(text).size();
        std::printf("the same as one whole tree with nlohmann::json::parse: %.0f ms; peak resident %.1f MiB (%.1f "
                    "before) (%zu)\n",
                    msSince(timer), peakMiB(), before, size);
        return true;
    }) && ok;
    return ok;
}

// Each hostile kind, refused by both readers; false when one is read.
bool hostileReplies()
{
    const std::size_t bytes = std::size_t(32) << 20;
    bool allRefused = true;
    for (const auto &kind : {std::pair{"empty maps", "{}"}, std::pair{"empty lists", "[]"},
                             std::pair{"one-digit numbers", "7"}}) {
        for (const bool asDetails : {false, true}) {
            const char *name = kind.first;
            const std::string element = kind.second;
            allRefused = inChild([&] {
                const std::string text = hostile(element, bytes, asDetails);
                resetPeak();
                const double before = peakMiB();
                QElapsedTimer timer;
                timer.start();
                std::string why;
                const bool refused =
                    !(asDetails ? readAccountDetailsJson(text, &why) : readJson(text, &why)).has_value();
                std::printf("32 MiB of %-17s %-36s %s in %5.1f ms; peak resident %6.1f MiB (%.1f before, the text "
                            "%.1f) (%s)\n",
                            name, asDetails ? "as invoices, readAccountDetailsJson:" : "in a list, readJson:",
                            refused ? "refused" : "READ", msSince(timer), peakMiB(), before, mib(text.size()),
                            why.c_str());
                return refused;
            }) && allRefused;
        }
    }
    return allRefused;
}

} // namespace

int main()
{
    const bool legit = legitLarge();
    const bool refused = hostileReplies();
    compare("products page, 20,000 rows", productsPage(20000), 1);
    compare("products page, 10 rows", productsPage(10), 2000);
    const std::string deep = std::string(200000, '[') + std::string(200000, ']');
    QElapsedTimer timer;
    timer.start();
    const bool deepRefused = !readJson(deep).has_value();
    std::printf("200,000 nested brackets refused: %s in %.3f ms\n", deepRefused ? "yes" : "NO",
                double(timer.nsecsElapsed()) / 1e6);
    return legit && refused && deepRefused ? 0 : 1;
}
