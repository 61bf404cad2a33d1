// Reads a products page of about 4 MB and a dashboard-sized reply with readJson and with
// nlohmann's own parser, and prints megabytes per second and the ratio of the two: what the
// nesting limit and the value count cost on the replies the client reads. First, 30 MB of ten
// million empty maps (a hostile reply): how long its refusal takes and the peak resident memory
// (VmHWM) before and after it.

#include "core/utils/json_reader.h"

#include <QElapsedTimer>
#include <QFile>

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

// The process's peak resident memory so far, in MiB (VmHWM of /proc/self/status).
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

} // namespace

int main()
{
    {
        std::string hostile = "[{}";
        hostile.reserve(30'000'002);
        for (int i = 1; i < 10'000'000; ++i)
            hostile += ",{}";
        hostile += ']';
        const double before = peakMiB();
        QElapsedTimer timer;
        timer.start();
        const bool refused = !readJson(hostile).has_value();
        std::printf("30 MB of 10,000,000 empty maps refused: %s in %.1f ms; peak resident %.1f MiB before, "
                    "%.1f MiB after (the text itself %.1f MiB)\n",
                    refused ? "yes" : "NO", double(timer.nsecsElapsed()) / 1e6, before, peakMiB(),
                    double(hostile.size()) / (1024.0 * 1024.0));
        if (!refused)
            return 1;
    }
    compare("products page, 20,000 rows", productsPage(20000), 1);
    compare("products page, 10 rows", productsPage(10), 2000);
    const std::string deep = std::string(200000, '[') + std::string(200000, ']');
    QElapsedTimer timer;
    timer.start();
    const bool refused = !readJson(deep).has_value();
    std::printf("200,000 nested brackets refused: %s in %.3f ms\n", refused ? "yes" : "NO",
                double(timer.nsecsElapsed()) / 1e6);
    return refused ? 0 : 1;
}
