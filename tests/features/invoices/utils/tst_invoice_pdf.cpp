/*
 * Builds invoices from JSON, has the PDF helper save or preview them, and checks what the result
 * shows, mostly by reading text, table rows, fonts and page data back out of the PDF bytes. Most
 * tests change a copy of one sample sale, pass it through a shared save step and search the text
 * that comes back. HOME points into a temporary folder, and the Desktop and preferences are reset
 * before each test, so tests share no files. The last two tests open the preview dialog in a real
 * window and wait on the event loop for it.
 */
#include "core/utils/cache_helper.h"
#include "core/widgets/app_theme.h"
#include "features/invoices/utils/invoice_pdf_helper.h"
#include "kit/navigation/navigator.h"
#include "kit/pdf/pdf_error.h"
#include "support/await_task.h"
#include "support/navigator_fixture.h"
#include "support/pdf_probe.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QtTest>

using nlohmann::json;

// Qt Test carries column values in a QVariant, so json must be a known metatype for
// addColumn<json>() and QFETCH(json, ...) to compile. The macro has to stand at global scope,
// outside the unnamed namespace.
Q_DECLARE_METATYPE(json)

namespace {

// Product ids run from 1 to `count`, and each line is worth 2 × 1.25 = 2.50. The paging test
// relies on both: it expects row i to carry number i + 1 and the amount "$ 2.50".
json lines(int count)
{
    // Starting from an explicit array keeps a count of 0 an empty list; a default json would stay
    // null.
    json items = json::array();
    for (int i = 1; i <= count; ++i)
        items.push_back(json{{"product_id", i}, {"product_name", "صنف " + std::to_string(i)}, {"quantity", 2},
                             {"price", 1.25}, {"total", 2.5}});
    return items;
}

// A sale of two lines worth 200, paid in part.
json invoiceJson(const std::string &type = "sale")
{
    // The figures fit together: the lines add up to 200, 10 % off leaves the stored total of 180,
    // and 100.5 paid plus 79.5 remaining is 180 again. No discount is stored here, so tests that
    // need one add it. The date carries a time so that a test can see it dropped.
    return json{{"id", 12},
                {"number", "S-2024-12"},
                {"type", type},
                {"customer_name", "سامر الحلبي"},
                {"total", 180},
                {"paid", 100.5},
                {"remaining", 79.5},
                {"status", "partial"},
                {"date", "2024-05-01T10:30:00"},
                {"items", json::array({json{{"product_id", 1}, {"product_name", "رز بسمتي"}, {"quantity", 2},
                                            {"price", 50}, {"total", 100}},
                                       json{{"product_id", 2}, {"product_name", "Olive oil 1L"}, {"quantity", 4},
                                            {"price", 25}, {"total", 100}}})}};
}

// The invoice read from `j`; nullopt (with the reason in the log) when the reader refuses it, so
// the check on it fails and the rest of the program still runs.
std::optional<InvoiceModel> invoiceOf(const json &j)
{
    try {
        // A reader that throws would otherwise end the running test function with an uncaught
        // exception. Callers must test the optional before they dereference it.
        return InvoiceModel::fromJson(j);
    } catch (const std::exception &e) {
        qWarning("the invoice cannot be read: %s", e.what());
        return std::nullopt;
    }
}

// Phrase checks pass both the PDF text and the expected phrase through this, so they are compared
// in the same reduced form. Amounts, signs and decimal points are searched in the raw text
// instead.
QString bare(const QString &text)
{
    return PdfProbe::lettersAndDigits(text);
}

// An ellipsis against a letter (read back as three dots), as a cut text ends.
bool endsCut(const QString &text)
{
    // Exactly three dots count, on either side of the letter, because right-to-left text may be
    // read back with the dots before or after the word. "abc..." and "...abc" match; "abc...."
    // does not, since the lookarounds reject a fourth dot. Being static, the pattern is compiled
    // once.
    static const QRegularExpression ellipsis(QStringLiteral("\\p{L}\\.{3}(?!\\.)|(?<!\\.)\\.{3}\\p{L}"));
    return ellipsis.match(text).hasMatch();
}

// A phrase that bare() reduces to nothing is found in any text, so a phrase passed here needs
// letters or digits of its own.
bool contains(const QString &text, const QString &phrase)
{
    return bare(text).contains(bare(phrase));
}

// The lines table's rows as their five cells from "م" (the table runs left to right).
std::vector<QStringList> lineRows(const QByteArray &pdf)
{
    // Rows are kept in the order in which they are read, across all pages, so the result can be
    // compared line by line with the invoice's items.
    std::vector<QStringList> rows;
    for (const QStringList &cells : PdfProbe::layoutRows(pdf, false)) {
        bool isIndex = false;
        // Only the flag matters here: a line row starts with its number, while the table's header
        // row starts with a word and fails the conversion. first() needs a row with at least one
        // cell.
        cells.first().toInt(&isIndex);
        // Both conditions are needed: five cells alone would let the header row in, and a leading
        // number alone would let in other text that happens to start with one.
        if (cells.size() == 5 && isIndex)
            rows.push_back(cells);
    }
    return rows;
}

} // namespace

// Qt Test runs the private slots as tests: initTestCase() once, then init() before each test and
// each of its data rows. A slot whose name ends in _data fills the table for the test of the same
// name, and QFETCH reads the current row by column name.
class TestInvoicePdf : public QObject
{
    Q_OBJECT

private:
    // Holds the home folder, the configuration path and the preferences file used here, and
    // deletes its contents when the test object is destroyed.
    QTemporaryDir m_dir;
    // Where saved files are expected. The path is set once in initTestCase(); the folder itself is
    // made again by init(), and some tests remove it or put a file in its place.
    QString m_desktop;

    // The bytes of the PDF saved for the invoice read from `j`; empty (with the reason in the log)
    // when it cannot be read, built or saved: the caller's check fails, and the next test runs.
    QByteArray saved(const json &j)
    {
        // QVERIFY and its relatives return without a value, so they cannot be used in a function
        // that returns bytes. Each failure becomes an empty array instead, which callers must
        // check before they probe the PDF.
        const std::optional<InvoiceModel> invoice = invoiceOf(j);
        if (!invoice)
            return {};
        QString path;
        try {
            // awaitTask() brings the asynchronous save to its end, so the file can be opened on
            // the next lines; an exception it lets through is turned into a log entry and an empty
            // result.
            path = awaitTask(InvoicePdfHelper::sharePdfDirectly(*invoice));
        } catch (const std::exception &e) {
            qWarning("the invoice PDF cannot be saved: %s", e.what());
            return {};
        }
        QFile file(path);
        // There is no return here: readAll() on a file that did not open gives an empty array,
        // which is already the failure value.
        if (!file.open(QIODevice::ReadOnly))
            qWarning("cannot read %s", qPrintable(path));
        return file.readAll();
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        // The preview tests close windows, and closing the last one would otherwise ask the
        // application to quit while later tests still need it.
        QApplication::setQuitOnLastWindowClosed(false);
        // Both variables are set before any test looks for the Desktop. On Linux, Qt takes the
        // home folder from HOME and a relocated Desktop from user-dirs.dirs under XDG_CONFIG_HOME;
        // a configuration folder without that file leaves the default, Desktop under HOME.
        qputenv("HOME", m_dir.filePath(QStringLiteral("home")).toLocal8Bit());
        qputenv("XDG_CONFIG_HOME", m_dir.filePath(QStringLiteral("config")).toLocal8Bit());
        m_desktop = m_dir.filePath(QStringLiteral("home/Desktop"));
    }

    void init()
    {
        // The whole home folder goes, not just the PDFs, because a test may have left a plain file
        // where Desktop belongs, and mkpath() would then fail.
        QDir(m_dir.filePath(QStringLiteral("home"))).removeRecursively();
        QVERIFY(QDir().mkpath(m_desktop));
        // The file is removed before the cache is opened on it again. Otherwise a shop name saved
        // by one test could reach another that expects the placeholder.
        QFile::remove(m_dir.filePath(QStringLiteral("preferences.json")));
        QCoro::waitFor(CacheHelper::init(m_dir.filePath(QStringLiteral("preferences.json"))));
    }

    // The party is الزبون for a sale and its return and المورد for a purchase and its return, so
    // the title and the party vary independently and each pairing is tested.
    void titleAndPartyFollowTheType_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("party");
        QTest::newRow("sale") << QStringLiteral("sale") << QStringLiteral("فاتورة مبيعات") << QStringLiteral("الزبون");
        QTest::newRow("purchase") << QStringLiteral("purchase") << QStringLiteral("فاتورة مشتريات")
                                  << QStringLiteral("المورد");
        QTest::newRow("sale return") << QStringLiteral("sale_return") << QStringLiteral("فاتورة مرتجع مبيعات")
                                     << QStringLiteral("الزبون");
        QTest::newRow("purchase return") << QStringLiteral("purchase_return")
                                         << QStringLiteral("فاتورة مرتجع مشتريات") << QStringLiteral("المورد");
    }
    void titleAndPartyFollowTheType()
    {
        QFETCH(QString, type);
        QFETCH(QString, title);
        QFETCH(QString, party);
        json j = invoiceJson(type.toStdString());
        // The discount is stored for all four types, so a missing box on a purchase or a return
        // can only come from the type and not from missing data.
        j["discount_type"] = "percentage";
        j["discount_value"] = 10;
        const QByteArray pdf = saved(j);
        QVERIFY(!pdf.isEmpty());
        const QString text = PdfProbe::text(pdf);
        QVERIFY2(contains(text, title), qPrintable(text));
        QVERIFY2(contains(text, QStringLiteral("المطلوب من ") + party), qPrintable(text));
        // The party that does not belong to this type must be absent from the whole page, not just
        // from the label, so a stray heading with the wrong word fails as well.
        const QString otherParty = party == QStringLiteral("الزبون") ? QStringLiteral("المورد") : QStringLiteral("الزبون");
        QVERIFY(!contains(text, otherParty));
        // A plain substring search is enough to tell the titles apart, since none of the four
        // contains another: in the return titles, مرتجع stands between فاتورة and the rest.
        for (const QString &other : {QStringLiteral("فاتورة مبيعات"), QStringLiteral("فاتورة مشتريات"),
                                     QStringLiteral("فاتورة مرتجع مبيعات"), QStringLiteral("فاتورة مرتجع مشتريات")}) {
            if (other != title)
                QVERIFY2(!contains(text, other), qPrintable(other));
        }
        QVERIFY(contains(text, QStringLiteral("سامر الحلبي")));
        // The discount box belongs to a sale alone, whatever the others store.
        QCOMPARE(contains(text, QStringLiteral("الحسم الممنوح")), type == QStringLiteral("sale"));
        QCOMPARE(contains(text, QStringLiteral("الإجمالي قبل الحسم")), type == QStringLiteral("sale"));
    }

    void theDiscountBox_data()
    {
        QTest::addColumn<json>("discount");  // merged into the sale
        QTest::addColumn<QString>("label");  // empty: no box
        QTest::addColumn<QString>("amount");
        QTest::addColumn<QString>("subtotal");
        QTest::newRow("10 % of lines worth 200")
            << json{{"discount_type", "percentage"}, {"discount_value", 10}} << QStringLiteral("الحسم الممنوح (10.0%):")
            << QStringLiteral("- $ 20.00") << QStringLiteral("$ 200.00");
        // The second line has a total of 0, so it counts as 3 × 0.01 = 0.03 and the lines come to
        // 33.33. Of that, 12.5 % is 4.16625, printed as 4.17.
        QTest::newRow("12.5 % rounds half away at the cent")
            << json{{"discount_type", "percentage"}, {"discount_value", 12.5},
                    {"items", json::array({json{{"quantity", 1}, {"price", 33.3}, {"total", 33.3}},
                                           json{{"quantity", 3}, {"price", 0.01}, {"total", 0}}})}}
            << QStringLiteral("الحسم الممنوح (12.5%):") << QStringLiteral("- $ 4.17") << QStringLiteral("$ 33.33");
        QTest::newRow("fixed 15") << json{{"discount_type", "fixed"}, {"discount_value", 15}}
                                  << QStringLiteral("الحسم الممنوح:") << QStringLiteral("- $ 15.00")
                                  << QStringLiteral("$ 200.00");
        // A null, a zero and a text in place of a number must all read as no discount. The empty
        // label sends these rows down the branch that expects no box.
        QTest::newRow("no value") << json{{"discount_type", nullptr}, {"discount_value", nullptr}} << QString()
                                  << QString() << QString();
        QTest::newRow("0") << json{{"discount_type", "percentage"}, {"discount_value", 0}} << QString() << QString()
                           << QString();
        QTest::newRow("not a number") << json{{"discount_type", "fixed"}, {"discount_value", "abc"}} << QString()
                                      << QString() << QString();
    }
    void theDiscountBox()
    {
        QFETCH(json, discount);
        QFETCH(QString, label);
        QFETCH(QString, amount);
        QFETCH(QString, subtotal);
        json j = invoiceJson();
        // update() replaces whole top-level values, so a row with its own "items" drops the two
        // sample lines instead of adding to them. The stored total stays at 180, even where the
        // lines no longer match it.
        j.update(discount);
        const QByteArray pdf = saved(j);
        QVERIFY(!pdf.isEmpty());
        const QString text = PdfProbe::text(pdf);
        // Without a discount, the word الحسم may appear nowhere, and the summary calls the total
        // الكلي; the word الصافي is kept for a total after a discount.
        if (label.isEmpty()) {
            QVERIFY2(!contains(text, QStringLiteral("الحسم")), qPrintable(text));
            QVERIFY2(contains(text, QStringLiteral("الإجمالي الكلي")), qPrintable(text));
            QVERIFY(!contains(text, QStringLiteral("الإجمالي الصافي")));
            return;
        }
        QVERIFY2(contains(text, label), qPrintable(text));
        // contains() compares reduced text, where the decimal point and the percent sign may be
        // lost. The part between the brackets is therefore searched again in the raw text: "الحسم
        // الممنوح (10.0%):" yields "10.0%".
        if (label.contains(QLatin1Char('%')))
            QVERIFY2(text.contains(label.section(QLatin1Char('('), 1).section(QLatin1Char(')'), 0, 0)), qPrintable(text));
        QVERIFY2(text.contains(amount), qPrintable(text));
        QVERIFY2(text.contains(subtotal), qPrintable(text));
        // The net is the stored total, in the box and in the first summary box, which says so.
        QCOMPARE(text.count(QStringLiteral("$ 180.00")), 2);
        QCOMPARE(bare(text).count(bare(QStringLiteral("الإجمالي الصافي"))), 2);
        QVERIFY(!contains(text, QStringLiteral("الإجمالي الكلي")));
    }

    void linesAmountsAndTotals()
    {
        json j = invoiceJson();
        // These amounts deliberately disagree with the lines, which come to 100 + 100 + 3.30 +
        // 8.03 = 211.33. Finding 1250.50 shows that the stored total is printed and not a sum
        // worked out from the lines.
        j["total"] = 1250.5;
        // 1000.125 and 250.375 are held exactly in binary, so both are true halves of a cent. The
        // first tells the rounding rules apart: half to even would print 1000.12, half away from
        // zero prints 1000.13.
        j["paid"] = 1000.125;  // half a cent rounds away from zero
        j["remaining"] = 250.375;
        // A total of 0 is treated as not given, so the row must show 3 × 1.10 = 3.30 and not 0.00.
        j["items"].push_back(json{{"product_id", 3}, {"product_name", "سكر"}, {"quantity", 3}, {"price", 1.1}, {"total", 0}});
        // 3 × 2.675 is 8.025 exactly: 8.03 (not the price rounded first, 8.04, nor the binary product, 8.02)
        j["items"].push_back(json{{"product_id", 4}, {"product_name", "ملح"}, {"quantity", 3}, {"price", 2.675}, {"total", 0}});
        const QByteArray pdf = saved(j);
        QVERIFY(!pdf.isEmpty());

        const std::vector<QStringList> rows = lineRows(pdf);
        // The two sample lines plus the two added above. A wrong size ends the test here, before
        // rows[2] and rows[3] are indexed.
        QCOMPARE(rows.size(), std::size_t(4));
        QCOMPARE(rows[0], (QStringList{QStringLiteral("1"), QStringLiteral("رز بسمتي"), QStringLiteral("2"),
                                       QStringLiteral("$ 50.00"), QStringLiteral("$ 100.00")}));
        QCOMPARE(rows[1], (QStringList{QStringLiteral("2"), QStringLiteral("Olive oil 1L"), QStringLiteral("4"),
                                       QStringLiteral("$ 25.00"), QStringLiteral("$ 100.00")}));
        // a line without a total shows quantity × price
        QCOMPARE(rows[2][3], QStringLiteral("$ 1.10"));
        QCOMPARE(rows[2][4], QStringLiteral("$ 3.30"));
        QCOMPARE(rows[3][4], QStringLiteral("$ 8.03"));

        const QString text = PdfProbe::text(pdf);
        QVERIFY2(text.contains(QStringLiteral("$ 1250.50")), qPrintable(text));
        QVERIFY2(text.contains(QStringLiteral("$ 1000.13")), qPrintable(text));
        QVERIFY2(text.contains(QStringLiteral("$ 250.38")), qPrintable(text));
        for (const QString &label : {QStringLiteral("الإجمالي الكلي"), QStringLiteral("المبلغ المدفوع"),
                                     QStringLiteral("الرصيد المتبقي")})
            QVERIFY2(contains(text, label), qPrintable(label));
        // the header: the invoice's own number and the date without its time
        QVERIFY2(text.contains(QStringLiteral("S-2024-12#")), qPrintable(text));
        QVERIFY2(contains(text, QStringLiteral("رقم الفاتورة")), qPrintable(text));
        QVERIFY2(text.contains(QStringLiteral("2024-05-01")) && !text.contains(QStringLiteral("10:30")), qPrintable(text));
        // init() removed the preferences, so no shop name is stored and the placeholder is
        // printed.
        QVERIFY(contains(text, QStringLiteral("اسم المحل التجاري")));
        for (const QString &header : {QStringLiteral("اسم المنتج"), QStringLiteral("الكمية"), QStringLiteral("السعر"),
                                      QStringLiteral("المجموع")})
            QVERIFY2(contains(text, header), qPrintable(header));

        const PdfProbe::Info info = PdfProbe::info(pdf);
        QCOMPARE(info.pages, 1);
        QVERIFY2(info.pageSize.contains(QStringLiteral("(A4)")), qPrintable(info.pageSize));
        QVERIFY(contains(text, QStringLiteral("صفحة 1 من 1")));
    }

    // The header prints the number the screens and the file name show, so the paper can be
    // matched to the books; "INV-" and the id only for an invoice without a number.
    void theHeaderPrintsTheInvoicesOwnNumber_data()
    {
        QTest::addColumn<json>("number");
        QTest::addColumn<QString>("printed");
        QTest::addColumn<QString>("fileName");
        QTest::newRow("its number") << json("S-1118") << QStringLiteral("S-1118#") << QStringLiteral("فاتورة_سامر_الحلبي_S-1118.pdf");
        // An empty number and a null one take the same path, but the fallback differs by place:
        // the header prints INV-12, while the file name carries the bare id 12.
        QTest::newRow("no number") << json("") << QStringLiteral("INV-12#") << QStringLiteral("فاتورة_سامر_الحلبي_12.pdf");
        QTest::newRow("a null number") << json() << QStringLiteral("INV-12#") << QStringLiteral("فاتورة_سامر_الحلبي_12.pdf");
    }
    void theHeaderPrintsTheInvoicesOwnNumber()
    {
        QFETCH(json, number);
        QFETCH(QString, printed);
        QFETCH(QString, fileName);
        json j = invoiceJson();
        j["number"] = number;
        const QByteArray pdf = saved(j);
        QVERIFY(!pdf.isEmpty());
        // saved() hands back only the bytes, so the name is checked on disk. init() emptied the
        // Desktop, so a file found there comes from this row.
        QVERIFY(QFileInfo::exists(QDir(m_desktop).filePath(fileName)));
        const QString text = PdfProbe::text(pdf);
        QVERIFY2(text.contains(printed), qPrintable(text));
        // INV- must appear exactly once when the id stands in for the number, and not at all when
        // the invoice has its own, so the two forms are never printed together.
        QCOMPARE(text.count(QStringLiteral("INV-")), printed.startsWith(QStringLiteral("INV-")) ? 1 : 0);
        QVERIFY2(contains(text, QStringLiteral("رقم الفاتورة")), qPrintable(text));
    }

    // Lines from a bad reply that no 64-bit sum holds: the box says the sum cannot be worked out,
    // never a wrapped figure (and the sanitizer build does not abort on the sum).
    void sumsThatCannotBeHeldPrintAFailure_data()
    {
        QTest::addColumn<json>("discount");
        QTest::addColumn<int>("failures");
        QTest::addColumn<QString>("discountAmount");  // empty: a failure in its place
        // A percentage needs the sum of the lines, so both the subtotal and the discount fail. A
        // fixed 15 is known without the sum, so in the next row only the subtotal fails and the
        // discount still prints.
        QTest::newRow("10 %") << json{{"discount_type", "percentage"}, {"discount_value", 10}} << 2 << QString();
        QTest::newRow("fixed 15") << json{{"discount_type", "fixed"}, {"discount_value", 15}} << 1
                                  << QStringLiteral("- $ 15.00");
    }
    void sumsThatCannotBeHeldPrintAFailure()
    {
        QFETCH(json, discount);
        QFETCH(int, failures);
        QFETCH(QString, discountAmount);
        json j = invoiceJson();
        j.update(discount);
        // Counted in cents, one line is 5e18 and still fits a signed 64-bit integer, whose limit
        // is about 9.22e18; two lines make 1e19 and do not. With a quantity of 1, price and total
        // are equal, so the figure is expected four times, twice for each line.
        j["items"] = json::array({json{{"product_id", 1}, {"product_name", "أ"}, {"quantity", 1}, {"price", 5e16}, {"total", 5e16}},
                                  json{{"product_id", 2}, {"product_name", "ب"}, {"quantity", 1}, {"price", 5e16}, {"total", 5e16}}});
        const QByteArray pdf = saved(j);
        QVERIFY(!pdf.isEmpty());
        const QString text = PdfProbe::text(pdf);
        QCOMPARE(bare(text).count(bare(QStringLiteral("أكبر من أن يُحسب"))), failures);
        // A sum that wrapped around would show up as a negative amount, with the minus after the
        // currency sign.
        QVERIFY2(!text.contains(QStringLiteral("$ -")) && !text.contains(QStringLiteral("- $ -")), qPrintable(text));
        if (!discountAmount.isEmpty())
            QVERIFY2(text.contains(discountAmount), qPrintable(text));
        // each line's own amount is held, and printed
        QCOMPARE(text.count(QStringLiteral("$ 50000000000000000.00")), 4);
    }

    // A product's (or the person's) name of thousands of letters is cut to a few lines with an
    // ellipsis; the row stays on its page and the figures beside it keep their width.
    void aNameOfThousandsOfLettersIsCut_data()
    {
        QTest::addColumn<QString>("product");
        QTest::addColumn<QString>("person");
        // 28 letters repeated 110 times make 3080, cut to 3000. With no blank among them, the text
        // is a single word that offers no place to break a line.
        const QString letters = QStringLiteral("ابتثجحخدذرزسشصضطظعغفقكلمنهوي").repeated(110).left(3000);
        QTest::newRow("a product of 3,000 letters") << QStringLiteral("زيت") + letters << QStringLiteral("سامر الحلبي");
        // The same case with blanks: 4 + 6 × 340 = 2044 characters, which can be wrapped at words
        // and must still be cut after a few lines.
        QTest::newRow("a product of 2,000 letters in words")
            << QStringLiteral("زيت ") + QStringLiteral("زيتون ").repeated(340) << QStringLiteral("سامر الحلبي");
        QTest::newRow("a person of 3,000 letters") << QStringLiteral("زيت") << QStringLiteral("سامر") + letters;
    }
    void aNameOfThousandsOfLettersIsCut()
    {
        QFETCH(QString, product);
        QFETCH(QString, person);
        json j = invoiceJson();
        j["customer_name"] = person.toStdString();
        j["items"] = json::array({json{{"product_id", 1}, {"product_name", product.toStdString()}, {"quantity", 2},
                                       {"price", 12.5}, {"total", 25}},
                                  json{{"product_id", 2}, {"product_name", "سكر"}, {"quantity", 4}, {"price", 25}, {"total", 100}}});
        const QByteArray pdf = saved(j);
        QVERIFY(!pdf.isEmpty());
        const PdfProbe::Info info = PdfProbe::info(pdf);
        QCOMPARE(info.pages, 1);
        QVERIFY2(info.pageSize.contains(QStringLiteral("(A4)")), qPrintable(info.pageSize));
        const QString text = PdfProbe::text(pdf);
        // Each row makes just one of the two names long, so the longer one is the name whose cut
        // is checked.
        const QString longName = product.size() > person.size() ? product : person;
        // The beginning must survive the cut. Twelve characters are few enough to fit on the first
        // line of the name, so a line break does not split them.
        QVERIFY2(bare(text).contains(bare(longName.left(12))), qPrintable(text));
        QVERIFY(endsCut(text));
        // The text of the whole page, other labels included, is shorter than the name alone, so
        // the name cannot have been printed in full.
        QVERIFY(bare(text).size() < bare(longName).size());  // the rest is cut
        // the figures beside a long name keep to their cells
        for (const QString &figure : {QStringLiteral("$ 12.50"), QStringLiteral("$ 25.00"), QStringLiteral("$ 100.00")})
            QVERIFY2(text.contains(figure), qPrintable(figure));
    }

    void aReturnPrintsItsAmountsAsStored()
    {
        json j = invoiceJson("sale_return");
        // 35 matches no price, line total, paid or remaining amount of the sample, so finding it
        // shows that the stored total was printed. The minus form is the one used for a discount.
        j["total"] = 35;
        const QByteArray pdf = saved(j);
        QVERIFY(!pdf.isEmpty());
        const QString text = PdfProbe::text(pdf);
        QVERIFY2(text.contains(QStringLiteral("$ 35.00")), qPrintable(text));
        QVERIFY(!text.contains(QStringLiteral("- $ 35.00")));
    }

    void anInvoiceWithoutLinesPrintsTheHeaderRowAlone()
    {
        json j = invoiceJson();
        // The key is removed altogether, which is a harder case for the reader than an empty list.
        // lineRows() leaves out the header row, so an empty result and a visible column title can
        // both hold.
        j.erase("items");
        const QByteArray pdf = saved(j);
        QVERIFY(!pdf.isEmpty());
        QVERIFY(lineRows(pdf).empty());
        QVERIFY(contains(PdfProbe::text(pdf), QStringLiteral("اسم المنتج")));
    }

    void theShopNameOrItsPlaceholder()
    {
        // Saved before the PDF is built, and waited for, so the name is in the cache when the
        // header is laid out.
        QVERIFY(QCoro::waitFor(CacheHelper::saveData(QStringLiteral("shop_name"), "متجر النور")));
        const QByteArray pdf = saved(invoiceJson());
        QVERIFY(!pdf.isEmpty());
        const QString text = PdfProbe::text(pdf);
        QVERIFY2(contains(text, QStringLiteral("متجر النور")), qPrintable(text));
        QVERIFY(!contains(text, QStringLiteral("اسم المحل التجاري")));
    }

    void aLongInvoiceCarriesItsFooterAndTableHeaderOnEveryPage()
    {
        json j = invoiceJson();
        // Enough lines to fill at least three pages, so there is a first page, a last page and one
        // between them to compare.
        const int count = 150;
        j["items"] = lines(count);
        const QByteArray pdf = saved(j);
        QVERIFY(!pdf.isEmpty());

        const PdfProbe::Info info = PdfProbe::info(pdf);
        QVERIFY2(info.pages >= 3, qPrintable(QString::number(info.pages)));
        QVERIFY2(info.pageSize.contains(QStringLiteral("(A4)")), qPrintable(info.pageSize));
        QStringList faces;
        for (const PdfProbe::Font &font : PdfProbe::fonts(pdf)) {
            QVERIFY2(font.embedded, qPrintable(font.name));
            // An embedded subset is named with a tag and a plus sign before the font's own name.
            // Taking the part after the last plus drops the tag and leaves a name without one
            // unchanged.
            faces << font.name.section(QLatin1Char('+'), -1);
        }
        QVERIFY(faces.contains(QStringLiteral("Cairo-Regular")));
        QVERIFY(faces.contains(QStringLiteral("Cairo-Bold")));

        const QStringList pages = PdfProbe::pageTexts(pdf);
        QCOMPARE(pages.size(), info.pages);
        // Page numbers are printed from 1 and the list counts from 0, hence p + 1. The total in
        // the footer must agree with the page count read from the PDF itself.
        for (int p = 0; p < pages.size(); ++p) {
            const QString text = bare(pages[p]);
            QVERIFY2(text.contains(bare(QStringLiteral("صفحة %1 من %2").arg(p + 1).arg(info.pages))), qPrintable(pages[p]));
            QVERIFY(text.contains(bare(QStringLiteral("شكراً لتعاملكم معنا"))));
            QVERIFY(text.contains(bare(QStringLiteral("تم إصدار هذه الفاتورة بواسطة تطبيق فورتيلان"))));
            QCOMPARE(text.count(bare(QStringLiteral("اسم المنتج"))), 1);  // the table's header
        }
        // the summary once, after the last line
        QVERIFY(contains(pages.last(), QStringLiteral("الرصيد المتبقي")));
        QVERIFY(!contains(pages.first(), QStringLiteral("الرصيد المتبقي")));
        const std::vector<QStringList> rows = lineRows(pdf);
        QCOMPARE(rows.size(), std::size_t(count));
        // Checking the number and not just the count shows that no line is lost, repeated or moved
        // where one page ends and the next begins.
        for (int i = 0; i < count; ++i) {
            QCOMPARE(rows[std::size_t(i)][0], QString::number(i + 1));
            QCOMPARE(rows[std::size_t(i)][4], QStringLiteral("$ 2.50"));
        }
    }

    void savesUnderACleanedNameInsideTheDesktop_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("number");
        QTest::addColumn<QString>("fileName");
        // Blanks become underscores and the slash is dropped, so the blanks on either side of it
        // leave two underscores in a row.
        QTest::newRow("slash and blanks") << QStringLiteral("أحمد / علي") << QStringLiteral("7")
                                          << QStringLiteral("فاتورة_أحمد__علي_7.pdf");
        QTest::newRow("no number: the id") << QStringLiteral("سامر") << QString() << QStringLiteral("فاتورة_سامر_12.pdf");
        // The separators go and the dots stay: "../../etc/passwd" becomes "....etcpasswd", which
        // is one file name and no longer a path.
        QTest::newRow("a number climbing out") << QStringLiteral("سامر") << QStringLiteral("../../etc/passwd")
                                               << QStringLiteral("فاتورة_سامر_....etcpasswd.pdf");
        QTest::newRow("a number of backslashes") << QStringLiteral("سامر") << QStringLiteral("..\\..\\x")
                                                 << QStringLiteral("فاتورة_سامر_....x.pdf");
        // The two dots of the number run into the dot of the extension, which gives three before
        // "pdf".
        QTest::newRow("a number of dots") << QStringLiteral("سامر") << QStringLiteral("..")
                                          << QStringLiteral("فاتورة_سامر_...pdf");
        // The tab is dropped like the signs and not turned into an underscore as a blank is, so
        // النور and 1 end up side by side.
        QTest::newRow("signs and control characters") << QStringLiteral("شركة: \"النور\"\t<1>|?*") << QStringLiteral("A 1")
                                                      << QStringLiteral("فاتورة_شركة_النور1_A_1.pdf");
    }
    void savesUnderACleanedNameInsideTheDesktop()
    {
        QFETCH(QString, name);
        QFETCH(QString, number);
        QFETCH(QString, fileName);
        json j = invoiceJson();
        j["customer_name"] = name.toStdString();
        j["number"] = number.toStdString();
        // Read here and not through saved(), because the test needs the model itself for
        // fileName() and jobName(), and the returned path as well as the bytes.
        const std::optional<InvoiceModel> read = invoiceOf(j);
        QVERIFY(read);
        const InvoiceModel invoice = *read;
        QCOMPARE(InvoicePdfHelper::fileName(invoice), fileName);
        QString path;
        QVERIFY_THROWS_NO_EXCEPTION(path = awaitTask(InvoicePdfHelper::sharePdfDirectly(invoice)));
        QCOMPARE(path, m_desktop + QLatin1Char('/') + fileName);
        QCOMPARE(QFileInfo(path).absoluteDir(), QDir(m_desktop));
        // Hidden files are listed too, so a temporary file left beside the PDF would fail the
        // test. The next check looks one level up for anything written outside the Desktop.
        QCOMPARE(QDir(m_desktop).entryList(QDir::Files | QDir::Hidden), QStringList{fileName});
        QCOMPARE(QDir(m_dir.filePath(QStringLiteral("home"))).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
                 QStringList{QStringLiteral("Desktop")});
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QVERIFY(file.readAll().startsWith("%PDF-"));

        // The print job keeps the name as it is, with the id.
        QCOMPARE(InvoicePdfHelper::jobName(invoice),
                 QStringLiteral("فاتورة_") + QString(name).replace(QLatin1Char(' '), QLatin1Char('_'))
                     + QStringLiteral("_INV-12.pdf"));

        // Saving again replaces the file.
        QString again;
        // The second save must return the same path and leave a single file, not a numbered copy
        // next to the first.
        QVERIFY_THROWS_NO_EXCEPTION(again = awaitTask(InvoicePdfHelper::sharePdfDirectly(invoice)));
        QCOMPARE(again, path);
        QCOMPARE(QDir(m_desktop).entryList(QDir::Files | QDir::Hidden), QStringList{fileName});
    }

    void savingFailsWithoutAWritableDesktop_data()
    {
        QTest::addColumn<QString>("obstacle");
        QTest::newRow("desktop is a file") << QStringLiteral("file");
        QTest::newRow("name taken by a folder") << QStringLiteral("folder");
    }
    void savingFailsWithoutAWritableDesktop()
    {
        QFETCH(QString, obstacle);
        const std::optional<InvoiceModel> read = invoiceOf(invoiceJson());
        QVERIFY(read);
        const InvoiceModel invoice = *read;
        // init() has just made the Desktop as a folder, and it must go before a plain file can
        // take its name. In the other case, mkpath() makes it again together with the folder that
        // blocks the PDF's name.
        QVERIFY(QDir(m_desktop).removeRecursively());
        if (obstacle == QStringLiteral("file")) {
            // Opening for writing is what creates the file; it stays on disk when `file` is closed
            // at the end of this block.
            QFile file(m_desktop);
            QVERIFY(file.open(QIODevice::WriteOnly));
        } else if (obstacle == QStringLiteral("folder")) {
            QVERIFY(QDir().mkpath(m_desktop + QLatin1Char('/') + InvoicePdfHelper::fileName(invoice)));
        }
        // An optional tells "nothing was returned" from "an empty path was returned". If the save
        // throws, the assignment is never reached and it stays empty.
        std::optional<QString> path;
        QVERIFY_THROWS_EXCEPTION(pdf::PdfError, path = awaitTask(InvoicePdfHelper::sharePdfDirectly(invoice)));
        QVERIFY(!path);  // never an empty path reported as saved
        // The listing leaves out folders, so the obstacle itself does not count, and an empty list
        // means that the failed save left no partial file behind. In the other case, there is no
        // folder to list.
        if (obstacle == QStringLiteral("folder"))
            QCOMPARE(QDir(m_desktop).entryList(QDir::Files | QDir::Hidden), QStringList());
    }

    // A profile without a Desktop folder gets one: the file is saved there.
    void aMissingDesktopIsMade()
    {
        // The home folder goes as well as the Desktop, so both levels have to be made by the save.
        QVERIFY(QDir(m_dir.filePath(QStringLiteral("home"))).removeRecursively());
        const QByteArray pdf = saved(invoiceJson());
        QVERIFY(pdf.startsWith("%PDF-"));
        QVERIFY(QFileInfo(m_desktop).isDir());
        QCOMPARE(QDir(m_desktop).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("فاتورة_سامر_الحلبي_S-2024-12.pdf")});
    }

    void thePreviewOpensScrollsAndClosesWithoutAPrinter()
    {
        NavigatorFixture fixture;
        fixture.window()->resize(1280, 800);
        fixture.window()->show();
        auto *details = new QWidget;
        fixture.navigator()->push(details);
        json j = invoiceJson();
        j["customer_name"] = "أحمد / علي";
        j["items"] = lines(120);
        bool done = false;
        const std::optional<InvoiceModel> invoice = invoiceOf(j);
        QVERIFY(invoice);
        // The task ends when the preview is closed, so waiting for it here would block the steps
        // that follow. The continuation sets `done` instead, and the test goes on while the dialog
        // is open.
        InvoicePdfHelper::previewAndPrintPdf(*invoice, details).then([&done] { done = true; });
        QTRY_VERIFY_WITH_TIMEOUT(!fixture.navigator()->openDialogs().isEmpty(), 30000);
        QDialog *preview = fixture.navigator()->openDialogs().first();
        QCOMPARE(preview->objectName(), QStringLiteral("pdf_print_preview"));
        QTRY_VERIFY_WITH_TIMEOUT(preview->isVisible(), 30000);
        // Only blanks are replaced in the job name, so the slash that a file name would lose is
        // still there. It carries the id as INV-12, although this invoice has a number of its own.
        QCOMPARE(preview->property("jobName").toString(), QStringLiteral("فاتورة_أحمد_/_علي_INV-12.pdf"));
        QVERIFY(preview->property("pageCount").toInt() >= 3);
        auto *view = preview->findChild<QAbstractScrollArea *>(QStringLiteral("pdf_preview_pages"));
        QVERIFY(view);
        // Scrolling to the end is what brings the last page into view; the check below then waits
        // until that page is among those rendered.
        view->verticalScrollBar()->setValue(view->verticalScrollBar()->maximum());
        // renderedPages counts from 0, so the last page is pageCount - 1.
        const int last = preview->property("pageCount").toInt() - 1;
        QTRY_VERIFY_WITH_TIMEOUT(preview->property("renderedPages").value<QList<int>>().contains(last), 30000);
        // Checked before the page is closed, so that `done` turning true afterwards can be put
        // down to the pop.
        QVERIFY(!done);
        // Closing the page closes its preview.
        fixture.navigator()->pop();
        QTRY_VERIFY_WITH_TIMEOUT(done, 30000);
    }

    // With VORTELAN_SCREENS_DIR set, the preview of a discounted sale over a window of each size.
    void previewScreenshots_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::newRow("1280x800") << QSize(1280, 800);
        QTest::newRow("960x700") << QSize(960, 700);
    }
    void previewScreenshots()
    {
        QFETCH(QSize, size);
        const QString dir = qEnvironmentVariable("VORTELAN_SCREENS_DIR");
        // In an ordinary run the variable is unset and each size is reported as skipped, before
        // the theme is installed or a shop name is saved.
        if (dir.isEmpty())
            QSKIP("VORTELAN_SCREENS_DIR is not set");
        AppTheme::install(*qApp);
        QVERIFY(QCoro::waitFor(CacheHelper::saveData(QStringLiteral("shop_name"), "متجر الأمل للمواد الغذائية")));
        NavigatorFixture fixture;
        fixture.window()->resize(size);
        fixture.window()->show();
        auto *details = new QWidget;
        fixture.navigator()->push(details);
        json j = invoiceJson();
        j["discount_type"] = "percentage";
        j["discount_value"] = 10;
        j["items"] = lines(40);
        bool done = false;
        const std::optional<InvoiceModel> invoice = invoiceOf(j);
        QVERIFY(invoice);
        InvoicePdfHelper::previewAndPrintPdf(*invoice, details).then([&done] { done = true; });
        QDialog *preview = nullptr;
        // The condition is tried again until it holds. The order around && matters: first() may
        // only be called once the list has a dialog, and the assignment leaves `preview` set for
        // the steps below.
        QTRY_VERIFY_WITH_TIMEOUT(!fixture.navigator()->openDialogs().isEmpty()
                                     && (preview = fixture.navigator()->openDialogs().first())->isVisible(), 30000);
        QTRY_VERIFY_WITH_TIMEOUT(preview->property("renderedPages").value<QList<int>>().contains(0), 30000);
        // Events are still processed during this wait, so repaints that follow the rendering of
        // the first page can finish before the picture is taken.
        QTest::qWait(300);
        // The dialog is a window of its own, and grab() draws only the widget it is called on. The
        // picture is therefore put together by hand: the main window, a shade over it, then the
        // dialog.
        QPixmap picture = fixture.window()->grab();
        QPainter painter(&picture);
        // An alpha of 90 out of 255 darkens the main window by about a third, so the dialog stands
        // out against it.
        painter.fillRect(picture.rect(), QColor(0, 0, 0, 90));
        // The dialog's top left corner is taken to screen coordinates and from there into the main
        // window's, so it lands in the picture where it stands on the screen.
        painter.drawPixmap(fixture.window()->mapFromGlobal(preview->mapToGlobal(QPoint(0, 0))), preview->grab());
        // The painter must let go of the pixmap before the pixmap is saved.
        painter.end();
        QDir().mkpath(dir);
        QVERIFY(picture.save(QDir(dir).filePath(QStringLiteral("invoice_preview_%1x%2.png").arg(size.width()).arg(size.height()))));
        // Closing the page ends the preview, and the wait for `done` keeps the local flag alive
        // until the continuation has written to it.
        fixture.navigator()->pop();
        QTRY_VERIFY_WITH_TIMEOUT(done, 30000);
    }
};

// Provides main() with the application object that the widget tests need. The moc output is
// included after it because the Q_OBJECT class is declared in a source file and not in a header.
QTEST_MAIN(TestInvoicePdf)
#include "tst_invoice_pdf.moc"
