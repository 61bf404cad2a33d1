/*
 * Turns the command line into a running TestBackend: it checks the options, builds the back end
 * from the seed, applies the chosen password, history and suspension, then listens and enters the
 * Qt event loop. The setup comes before listen(), so the shop is in its chosen state when the port
 * opens. A bad option value ends the program with 2, a back end that can't be built or can't
 * listen with 1, each with a line on stderr.
 */
#include "test_backend/test_backend.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <cstdio>

// The local back end as a program, for running the application against a demo shop. It listens
// on 127.0.0.1 only.
int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("vortelan_test_backend"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Local Vortelan back end with a demo shop (127.0.0.1 only)."));
    parser.addHelpOption();
    const QCommandLineOption portOption(QStringLiteral("port"), QStringLiteral("Port to listen on (default 8765)."),
                                        QStringLiteral("N"), QStringLiteral("8765"));
    const QCommandLineOption seedOption(QStringLiteral("seed"), QStringLiteral("Seed file of the demo shop."),
                                        QStringLiteral("FILE"));
    const QCommandLineOption passwordOption(QStringLiteral("password"),
                                            QStringLiteral("Demo password (default: a new random one each start)."),
                                            QStringLiteral("TEXT"));
    const QCommandLineOption suspendedOption(QStringLiteral("suspended"),
                                             QStringLiteral("Start with the demo shop suspended (403 on every signed-in request)."));
    const QCommandLineOption logOption(QStringLiteral("log"),
                                       QStringLiteral("Print each request's method, path and query as it comes."));
    const QCommandLineOption longHistoryOption(
        QStringLiteral("long-history"),
        QStringLiteral("Add a customer and a supplier with N invoices each, every line carrying its product."),
        QStringLiteral("N"));
    parser.addOptions({portOption, seedOption, passwordOption, suspendedOption, logOption, longHistoryOption});
    // process() itself ends the program on --help or an unknown option, so what follows sees only
    // options declared above.
    parser.process(app);

    bool ok = false;
    const uint port = parser.value(portOption).toUInt(&ok);
    // toUInt() refuses text and negative numbers, but 70000 is a valid uint. The upper limit keeps
    // the quint16 cast at listen() from wrapping it to another port.
    if (!ok || port > 65535) {
        std::fprintf(stderr, "vortelan_test_backend: bad port '%s'\n", qPrintable(parser.value(portOption)));
        return 2;
    }

    std::unique_ptr<TestBackend> backend;
    try {
        backend = std::make_unique<TestBackend>(parser.value(seedOption));
    } catch (const std::exception &error) {
        std::fprintf(stderr, "vortelan_test_backend: %s\n", error.what());
        return 1;
    }
    if (parser.isSet(passwordOption))
        backend->setDemoPassword(parser.value(passwordOption));
    if (parser.isSet(longHistoryOption)) {
        const int invoices = parser.value(longHistoryOption).toInt(&ok);
        // "0" and "-3" convert without an error, so the range needs its own test beside ok.
        if (!ok || invoices < 1) {
            std::fprintf(stderr, "vortelan_test_backend: bad --long-history '%s'\n",
                         qPrintable(parser.value(longHistoryOption)));
            return 2;
        }
        const DemoShop::LongHistory made = backend->shop().addLongHistory(invoices);
        std::printf("Long history: customer %lld (debt %.2f) and supplier %lld (balance %.2f), %d invoices each\n",
                    static_cast<long long>(made.customerId), made.customerDebt,
                    static_cast<long long>(made.supplierId), made.supplierBalance, invoices);
    }
    if (parser.isSet(suspendedOption))
        backend->shop().setActive(false);
    if (parser.isSet(logOption)) {
        QObject::connect(backend.get(), &TestBackend::requestReceived, [](const HttpRequest &request) {
            // The question mark is printed only with a query, as in "GET
            // /api/reports/sales?period=week"; without one the line ends at the path.
            std::printf("%s %s%s%s\n", request.method.constData(), qPrintable(request.path),
                        request.rawQuery.isEmpty() ? "" : "?", request.rawQuery.constData());
            // Output to a pipe or a file is buffered in blocks, so without the flush the lines
            // would show up late.
            std::fflush(stdout);
        });
    }
    if (!backend->listen(quint16(port))) {
        std::fprintf(stderr, "vortelan_test_backend: cannot listen on 127.0.0.1:%u\n", port);
        return 1;
    }
    std::printf("Vortelan test back end on %s (local only)\n", qPrintable(backend->baseUrl()));
    std::printf("Demo sign-in: e-mail %s  password %s\n", qPrintable(backend->demoEmail()),
                qPrintable(backend->demoPassword()));
    if (!backend->shop().isActive())
        std::printf("The demo shop is suspended: signed-in requests answer 403.\n");
    std::fflush(stdout);
    // Runs until the application quits. The back end is declared after app and so is destroyed
    // before it.
    return app.exec();
}
