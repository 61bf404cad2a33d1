#include "core/widgets/app_theme.h"
#include "core/widgets/font_warmup.h"

#include <QApplication>
#include <QPointer>
#include <QtTest>

#include <memory>

class TestFontWarmup : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY(AppTheme::install(*qApp)); }

    // a few pieces a turn: the run is spread over many turns of the event loop and ends once
    void runsInTurnsAndEndsOnce()
    {
        QObject context;
        int finished = 0;
        FontWarmup::start(&context, [&finished] { ++finished; });
        QVERIFY(FontWarmup::isRunning());
        // a second start while one runs is ignored
        int second = 0;
        FontWarmup::start(&context, [&second] { ++second; });
        int turns = 0;
        while (FontWarmup::isRunning() && turns < 1000) {
            QCoreApplication::processEvents();
            ++turns;
        }
        QVERIFY(!FontWarmup::isRunning());
        QCOMPARE(finished, 1);
        QCOMPARE(second, 0);
        QVERIFY2(turns > 10, qPrintable(QString::number(turns)));
        QTest::qWait(20);
        QCOMPARE(finished, 1);
    }

    // its owner gone half-way, the run stops without finishing, and a new one can start
    void stopsWhenItsContextGoes()
    {
        auto context = std::make_unique<QObject>();
        bool finished = false;
        FontWarmup::start(context.get(), [&finished] { finished = true; });
        for (int i = 0; i < 4; ++i)
            QCoreApplication::processEvents();
        context.reset();
        QTRY_VERIFY(!FontWarmup::isRunning());
        QVERIFY(!finished);

        QObject next;
        bool nextFinished = false;
        FontWarmup::start(&next, [&nextFinished] { nextFinished = true; });
        QTRY_VERIFY(nextFinished);
    }

    void noContextStartsNothing()
    {
        FontWarmup::start(nullptr, [] { QFAIL("ran without a context"); });
        QVERIFY(!FontWarmup::isRunning());
    }
};

QTEST_MAIN(TestFontWarmup)
#include "tst_font_warmup.moc"
