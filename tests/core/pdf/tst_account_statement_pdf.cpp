/*
 * Checks the PDF account statements that CustomerPdfHelper and SupplierPdfHelper build, both as
 * saved files and as a print preview. A test fills an Account, share() or preview() turns it into
 * the matching model and starts the helper's task, and PdfProbe then reads the resulting bytes
 * back as text, rows, fonts or page data. A slot whose name ends in _data supplies rows, and
 * QtTest runs its partner once per row. Tests share a temporary home folder and the stored
 * preferences, so init() resets both before each run. Tests that need a shop name have to store it
 * before they build the statement.
 */
#include "core/utils/cache_helper.h"
#include "features/customers/utils/customer_pdf_helper.h"
#include "features/suppliers/utils/supplier_pdf_helper.h"
#include "kit/navigation/navigator.h"
#include "kit/pdf/pdf_error.h"
#include "support/await_task.h"
#include "support/navigator_fixture.h"
#include "support/pdf_probe.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <optional>

using nlohmann::json;

// Lets json be a column type in the data tables; QTest::addColumn and QFETCH need the type known
// to Qt's meta-type system.
Q_DECLARE_METATYPE(json)

namespace {

// Selects the helper under test, so that one test body can cover both kinds of statement.
enum class Kind { customer, supplier };

// Input common to both kinds of statement. Tests override only the fields they are about and leave
// the rest at these defaults.
struct Account
{
    Kind kind = Kind::customer;
    QString name = QStringLiteral("سامر الحلبي");
    // No value and an empty text are different cases here: a supplier statement prints them
    // differently.
    std::optional<QString> phone;
    // Becomes the customer's debt or the supplier's balance. The sign matters for a supplier:
    // below zero is money owed to them, zero or more is printed as a balance in our favour.
    double total = 0;
    std::vector<json> invoices;
};

// The total goes into the model's debt, and share() and preview() pass the same figure again as a
// separate argument, so the two always agree in these tests.
CustomerModel customerOf(const Account &account)
{
    CustomerModel customer;
    customer.id = 7;
    customer.name = account.name;
    customer.phone = account.phone;
    customer.debt = account.total;
    customer.invoices = account.invoices;
    return customer;
}

// The total lands in balance with its sign unchanged; the supplier helper gets no separate amount
// and has to read it from the model.
SupplierModel supplierOf(const Account &account)
{
    SupplierModel supplier;
    supplier.id = 9;
    supplier.name = account.name;
    supplier.phone = account.phone;
    supplier.balance = account.total;
    supplier.invoices = account.invoices;
    return supplier;
}

// Hands back the helper's own task without awaiting it, so the saved path, or a pdf::PdfError,
// reaches whoever awaits the result.
QCoro::Task<QString> share(const Account &account)
{
    if (account.kind == Kind::customer)
        return CustomerPdfHelper::sharePdfDirectly(customerOf(account), account.total);
    return SupplierPdfHelper::sharePdfDirectly(supplierOf(account));
}

// Counterpart of share() for the print dialog. The parent is the widget the dialog is opened over,
// and the task carries no value, only completion or an exception.
QCoro::Task<void> preview(const Account &account, QWidget *parent)
{
    if (account.kind == Kind::customer)
        return CustomerPdfHelper::previewAndPrintPdf(customerOf(account), account.total, parent);
    return SupplierPdfHelper::previewAndPrintPdf(supplierOf(account), parent);
}

// Builds a complete, readable invoice. Nothing is computed from the amounts: remaining is not
// derived from total and paid, so callers pass figures that fit together. Only the status follows,
// so invoice(1, "sale", 100, 93, 7) is "partial", while the defaults give "paid".
json invoice(qint64 id, const QString &type = QStringLiteral("sale"), double total = 100, double paid = 100,
             double remaining = 0)
{
    return json{{"id", id},
                {"number", "INV-" + std::to_string(id)},
                {"type", type.toStdString()},
                {"total", total},
                {"paid", paid},
                {"remaining", remaining},
                {"status", remaining > 0 ? "partial" : "paid"},
                {"date", "2024-05-01T10:30:00"}};
}

// The table rows of a statement, each as its seven cells from "م" on.
std::vector<QStringList> tableRows(const QByteArray &pdf)
{
    // Cell positions the tests rely on: 0 is the running index, 2 the invoice number, 3 the total,
    // 4 the discount, 5 the paid amount and 6 what remains.
    std::vector<QStringList> rows;
    for (const QStringList &cells : PdfProbe::layoutRows(pdf)) {
        bool isIndex = false;
        cells.first().toInt(&isIndex);
        // The column headings, the totals and other lines of the page also come back as layout
        // rows. Requiring seven cells and a whole number in the first keeps only invoice rows.
        if (cells.size() == 7 && isIndex)
            rows.push_back(cells);
    }
    return rows;
}

// Text read back from a PDF can differ from the source in spacing and punctuation. Comparisons
// that use this must reduce both sides, or a phrase with a space or colon would not be found.
QString bare(const QString &text)
{
    return PdfProbe::lettersAndDigits(text);
}

// An ellipsis against a letter (read back as three dots), as a cut text ends.
bool endsCut(const QString &text)
{
    // Exactly three dots count: "abc..." matches, "abc...." does not. The second alternative takes
    // dots that stand before the letter, since right-to-left text may be read back in that order.
    // Being static, the pattern is compiled once.
    static const QRegularExpression ellipsis(QStringLiteral("\\p{L}\\.{3}(?!\\.)|(?<!\\.)\\.{3}\\p{L}"));
    return ellipsis.match(text).hasMatch();
}

// Reduces page text and phrase alike, so it suits wording but not amounts, where the sign and the
// decimal point have to be compared too.
bool contains(const QByteArray &pdf, const QString &phrase)
{
    return bare(PdfProbe::text(pdf)).contains(bare(phrase));
}

} // namespace

// Has to stand at global scope, because the macro specialises a Qt template; that is why it
// follows the unnamed namespace instead of sitting beside the enum.
Q_DECLARE_METATYPE(Kind)
Q_DECLARE_METATYPE(std::optional<QString>)

class TestAccountStatementPdf : public QObject
{
    Q_OBJECT

private:
    // Holds the home folder, the config folder and the preferences file for the whole run, and
    // removes them when the test object is destroyed.
    QTemporaryDir m_dir;
    // The folder where statements are expected. It is set once in initTestCase() and created
    // afresh by init().
    QString m_desktop;

    // Saves the statement through share() and returns the file's bytes. A file that cannot be
    // opened gives a warning and an empty array instead of ending the test here, while an
    // exception from the helper passes through to the caller.
    QByteArray statement(const Account &account)
    {
        const QString path = awaitTask(share(account));
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            qWarning("cannot read %s", qPrintable(path));
        return file.readAll();
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        // The preview tests close their windows while still waiting on the event loop; without
        // this, closing the last one would ask the application to quit.
        QApplication::setQuitOnLastWindowClosed(false);
        // Both variables have to be set before any statement is saved. On Unix, Qt takes the
        // desktop folder from user-dirs.dirs under XDG_CONFIG_HOME and otherwise uses Desktop in
        // HOME, so a developer's own settings and real desktop stay out of the tests.
        qputenv("HOME", m_dir.filePath(QStringLiteral("home")).toLocal8Bit());
        qputenv("XDG_CONFIG_HOME", m_dir.filePath(QStringLiteral("config")).toLocal8Bit());
        m_desktop = m_dir.filePath(QStringLiteral("home/Desktop"));
    }

    // QtTest calls this before every test function and every data row. Clearing the home folder
    // keeps one row's PDF out of the next row's directory listing.
    void init()
    {
        QDir(m_dir.filePath(QStringLiteral("home"))).removeRecursively();
        QVERIFY(QDir().mkpath(m_desktop));
        // The file has to go before CacheHelper::init() reads it, or a shop_name stored by an
        // earlier test would show up in later statements.
        QFile::remove(m_dir.filePath(QStringLiteral("preferences.json")));
        QCoro::waitFor(CacheHelper::init(m_dir.filePath(QStringLiteral("preferences.json"))));
    }

    void savesOnTheDesktopUnderTheCleanedName_data()
    {
        QTest::addColumn<Kind>("kind");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("fileName");
        // The slash is dropped and each space becomes an underscore. Two spaces surround the
        // slash, hence the double underscore; in the next row the colon and quotes go and the
        // single space leaves one.
        QTest::newRow("customer") << Kind::customer << QStringLiteral("أحمد / علي") << QStringLiteral("كشف_حساب_أحمد__علي.pdf");
        QTest::newRow("supplier") << Kind::supplier << QStringLiteral("شركة: \"النور\"") << QStringLiteral("كشف_حساب_شركة_النور.pdf");
        // Tab and newline are removed outright, not turned into underscores as spaces are.
        QTest::newRow("control characters") << Kind::customer << QStringLiteral("a\tb\nc") << QStringLiteral("كشف_حساب_abc.pdf");
        // embedding, override and isolate controls could make the name read as another file's
        QTest::newRow("bidi controls") << Kind::customer
                                       << QStringLiteral("a\u202Ab\u202Bc\u202Cd\u202De\u202Ef\u2066g\u2067h\u2068i\u2069j")
                                       << QStringLiteral("كشف_حساب_abcdefghij.pdf");
        // With the override in place, "fdp.exe" would be displayed as "exe.pdf". The control is
        // dropped, the dots of the name stay, and the real extension still comes last.
        QTest::newRow("override to fake an extension") << Kind::supplier << QStringLiteral("زبون\u202Efdp.exe")
                                                       << QStringLiteral("كشف_حساب_زبونfdp.exe.pdf");
    }
    void savesOnTheDesktopUnderTheCleanedName()
    {
        QFETCH(Kind, kind);
        QFETCH(QString, name);
        QFETCH(QString, fileName);
        Account account;
        account.kind = kind;
        account.name = name;
        account.invoices = {invoice(1)};
        const QString path = awaitTask(share(account));
        QCOMPARE(path, m_desktop + QLatin1Char('/') + fileName);
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray pdf = file.readAll();
        QVERIFY(pdf.startsWith("%PDF-"));
        QCOMPARE(PdfProbe::info(pdf).pages, 1);
        // Hidden files are listed as well, so a temporary file left beside the statement would
        // fail the comparison.
        QCOMPARE(QDir(m_desktop).entryList(QDir::Files | QDir::Hidden), QStringList{fileName});

        // Saving again replaces the file.
        const QString again = awaitTask(share(account));
        QCOMPARE(again, path);
        QCOMPARE(QDir(m_desktop).entryList(QDir::Files | QDir::Hidden), QStringList{fileName});
    }

    void savingFailsWithoutAWritableDesktop_data()
    {
        QTest::addColumn<QString>("obstacle");
        QTest::newRow("desktop is a file") << QStringLiteral("file");
        QTest::newRow("name taken by a folder") << QStringLiteral("folder");
    }
    // Blocks the target in two ways and expects pdf::PdfError from both helpers. The name is the
    // same for both, so they aim at the same blocked path.
    void savingFailsWithoutAWritableDesktop()
    {
        QFETCH(QString, obstacle);
        Account account;
        account.name = QStringLiteral("زبون");
        QVERIFY(QDir(m_desktop).removeRecursively());
        if (obstacle == QStringLiteral("file")) {
            // Opening for writing creates an empty file where the Desktop folder should be, so no
            // folder can be made at that path.
            QFile file(m_desktop);
            QVERIFY(file.open(QIODevice::WriteOnly));
        } else if (obstacle == QStringLiteral("folder")) {
            // A folder now has the exact name the statement would get, so the file can be neither
            // created nor replaced.
            QVERIFY(QDir().mkpath(m_desktop + QStringLiteral("/كشف_حساب_زبون.pdf")));
        }
        QVERIFY_THROWS_EXCEPTION(pdf::PdfError, awaitTask(share(account)));
        account.kind = Kind::supplier;
        QVERIFY_THROWS_EXCEPTION(pdf::PdfError, awaitTask(share(account)));
        // The listing covers files only, so the blocking folder itself does not count. With the
        // other obstacle there is no directory to list.
        if (obstacle != QStringLiteral("file"))
            QVERIFY(QDir(m_desktop).entryList(QDir::Files | QDir::Hidden).isEmpty());
    }

    // A profile without a Desktop folder gets one: the statement is saved, not refused.
    void aMissingDesktopIsMade()
    {
        // init() has just created the folder, so it is taken away again for this case.
        QVERIFY(QDir(m_desktop).removeRecursively());
        for (Kind kind : {Kind::customer, Kind::supplier}) {
            Account account;
            account.kind = kind;
            account.name = QStringLiteral("زبون");
            QString path;
            QVERIFY_THROWS_NO_EXCEPTION(path = awaitTask(share(account)));
            QCOMPARE(QFileInfo(path).absolutePath(), m_desktop);
            QVERIFY(QFileInfo(path).size() > 0);
        }
    }

    void printsTheShopNameOrItsPlaceholder_data()
    {
        QTest::addColumn<json>("stored");
        QTest::addColumn<QString>("shown");
        // A null value stands for "store nothing"; the test then skips saveData(), so the key is
        // absent, not stored as null.
        QTest::newRow("nothing stored") << json() << QStringLiteral("اسم المحل التجاري");
        QTest::newRow("a name") << json("متجر النور") << QStringLiteral("متجر النور");
        // The stored value need not be a string: a number is printed as its digits.
        QTest::newRow("a number") << json(42) << QStringLiteral("42");
    }
    void printsTheShopNameOrItsPlaceholder()
    {
        QFETCH(json, stored);
        QFETCH(QString, shown);
        if (!stored.is_null())
            QVERIFY(QCoro::waitFor(CacheHelper::saveData(QStringLiteral("shop_name"), stored)));
        for (Kind kind : {Kind::customer, Kind::supplier}) {
            Account account;
            account.kind = kind;
            const QByteArray pdf = statement(account);
            QVERIFY2(contains(pdf, shown), qPrintable(PdfProbe::text(pdf)));
            // The placeholder has to appear exactly when nothing was stored; a real name must
            // replace it, not stand beside it.
            QCOMPARE(contains(pdf, QStringLiteral("اسم المحل التجاري")), stored.is_null());
        }
    }

    // The two statements treat a lacking phone differently. A customer's line disappears for a
    // missing and for an empty number, whereas a supplier's line stays and says that there is no
    // number when the value is missing.
    void printsThePhoneLine_data()
    {
        QTest::addColumn<Kind>("kind");
        QTest::addColumn<std::optional<QString>>("phone");
        QTest::addColumn<QString>("label");  // empty: no phone line
        QTest::addColumn<QString>("value");
        const QString number = QStringLiteral("+963 933 123 456");
        QTest::newRow("customer with a phone") << Kind::customer << std::optional(number) << QStringLiteral("هاتف:") << number;
        QTest::newRow("customer without") << Kind::customer << std::optional<QString>() << QString() << QString();
        QTest::newRow("customer with an empty phone") << Kind::customer << std::optional(QString()) << QString() << QString();
        QTest::newRow("supplier with a phone") << Kind::supplier << std::optional(number) << QStringLiteral("الهاتف:") << number;
        QTest::newRow("supplier without") << Kind::supplier << std::optional<QString>() << QStringLiteral("الهاتف:")
                                          << QStringLiteral("لا يوجد رقم");
        // an empty text is a phone, shown as it is: nothing after the label
        QTest::newRow("supplier with an empty phone") << Kind::supplier << std::optional(QString())
                                                      << QStringLiteral("الهاتف:") << QString();
    }
    void printsThePhoneLine()
    {
        QFETCH(Kind, kind);
        QFETCH(std::optional<QString>, phone);
        QFETCH(QString, label);
        QFETCH(QString, value);
        Account account;
        account.kind = kind;
        account.phone = phone;
        const QByteArray pdf = statement(account);
        const QString text = bare(PdfProbe::text(pdf));
        if (label.isEmpty()) {
            // This word is also contained in the supplier's label, which only adds the article, so
            // the check rules out either form of the line.
            QVERIFY2(!text.contains(QStringLiteral("هاتف")), qPrintable(text));
        } else {
            // The colon is cut off the label before both sides are reduced to letters and digits.
            QVERIFY2(text.contains(bare(label.chopped(1))), qPrintable(text));
            QVERIFY2(PdfProbe::text(pdf).contains(value) || text.contains(bare(value)), qPrintable(text));
            // An empty value is found in any text, so the check above proves nothing in that case.
            // What matters then is that the "no number" wording is not printed.
            if (value.isEmpty())
                QVERIFY2(!text.contains(bare(QStringLiteral("لا يوجد رقم"))), qPrintable(text));
        }
    }

    void printsTheDiscountCell_data()
    {
        QTest::addColumn<json>("discount");  // merged into the invoice
        QTest::addColumn<QString>("cell");
        const json lines = json::array({json{{"quantity", 2}, {"price", 50}, {"total", 100}},
                                        json{{"quantity", 1}, {"price", 100}, {"total", 100}}});
        // The percentage applies to the sum of the lines: 2 × 50 plus 1 × 100 is 200, and 10 % of
        // that is 20.00.
        QTest::newRow("10 % of lines worth 200")
            << json{{"discount_type", "percentage"}, {"discount_value", 10}, {"items", lines}} << QStringLiteral("$ 20.00");
        // The line's total of 0 is not used; 3 × 1.1 gives 3.30, and 10 % of it is 0.33.
        QTest::newRow("a line without total counts quantity times price")
            << json{{"discount_type", "percentage"}, {"discount_value", 10},
                    {"items", json::array({json{{"quantity", 3}, {"price", 1.1}, {"total", 0}}})}}
            << QStringLiteral("$ 0.33");
        // Without lines, the total of 90 is what is left after the discount. The gross amount is
        // 90 / (1 - 0.10) = 100, so the discount is 10.00, not 9.00.
        QTest::newRow("10 % without lines, net 90")
            << json{{"discount_type", "percentage"}, {"discount_value", 10}, {"total", 90}} << QStringLiteral("$ 10.00");
        QTest::newRow("fixed 5") << json{{"discount_type", "fixed"}, {"discount_value", 5}} << QStringLiteral("$ 5.00");
        // The amount is given as text here and must still be read as a number.
        QTest::newRow("a value without a kind is fixed") << json{{"discount_value", "2.5"}} << QStringLiteral("$ 2.50");
        QTest::newRow("0") << json{{"discount_type", "percentage"}, {"discount_value", 0}} << QStringLiteral("-");
        QTest::newRow("none") << json{{"discount_type", nullptr}, {"discount_value", nullptr}} << QStringLiteral("-");
        QTest::newRow("not a number") << json{{"discount_type", "fixed"}, {"discount_value", "abc"}} << QStringLiteral("-");
        // Working back from the net amount would divide by 1 - 1 = 0, so a dash is printed. In the
        // next row the divisor is -0.5, which would give a negative gross amount, and the dash
        // appears again.
        QTest::newRow("100 % without lines")
            << json{{"discount_type", "percentage"}, {"discount_value", 100}, {"total", 90}} << QStringLiteral("-");
        QTest::newRow("150 % without lines")
            << json{{"discount_type", "percentage"}, {"discount_value", 150}, {"total", 90}} << QStringLiteral("-");
    }
    void printsTheDiscountCell()
    {
        QFETCH(json, discount);
        QFETCH(QString, cell);
        json entry = invoice(5);
        // Overwrites keys the invoice already has, such as total, and adds the others. The entry
        // therefore stays a valid invoice apart from the part being tested.
        entry.update(discount);
        for (Kind kind : {Kind::customer, Kind::supplier}) {
            Account account;
            account.kind = kind;
            account.invoices = {entry};
            const std::vector<QStringList> rows = tableRows(statement(account));
            QCOMPARE(rows.size(), std::size_t(1));
            QCOMPARE(rows[0][4], cell);
        }
    }

    // Which type counts as a return depends on the statement: sale returns for a customer,
    // purchase returns for a supplier. The opposite type is printed like an ordinary invoice,
    // without a minus sign.
    void printsReturnRowsAndTheirSum_data()
    {
        QTest::addColumn<Kind>("kind");
        QTest::addColumn<QString>("type");
        QTest::addColumn<bool>("isReturn");
        QTest::newRow("customer, sale return") << Kind::customer << QStringLiteral("sale_return") << true;
        QTest::newRow("customer, purchase return") << Kind::customer << QStringLiteral("purchase_return") << false;
        QTest::newRow("supplier, purchase return") << Kind::supplier << QStringLiteral("purchase_return") << true;
        QTest::newRow("supplier, sale return") << Kind::supplier << QStringLiteral("sale_return") << false;
    }
    void printsReturnRowsAndTheirSum()
    {
        QFETCH(Kind, kind);
        QFETCH(QString, type);
        QFETCH(bool, isReturn);
        Account account;
        account.kind = kind;
        // 1.005 is a little below 1.005 as a double: in cents, rounded half away, it is 1.01, and
        // the returns sum 1.21 (summing the doubles would print 1.20).
        account.invoices = {invoice(1, QStringLiteral("sale"), 100, 93, 7), invoice(2, type, 40, 38.995, 1.005),
                            invoice(3, type, 40.5, 40.3, 0.2)};
        const QByteArray pdf = statement(account);
        const std::vector<QStringList> rows = tableRows(pdf);
        QCOMPARE(rows.size(), std::size_t(3));
        QCOMPARE(rows[0][3], QStringLiteral("$ 100.00"));
        QCOMPARE(rows[1][3], isReturn ? QStringLiteral("- $ 40.00") : QStringLiteral("$ 40.00"));
        QCOMPARE(rows[2][3], isReturn ? QStringLiteral("- $ 40.50") : QStringLiteral("$ 40.50"));
        // 38.995 is rounded to 39.00 in the same way as the remaining amount in the next cell.
        QCOMPARE(rows[1][5], QStringLiteral("$ 39.00"));
        QCOMPARE(rows[1][6], QStringLiteral("$ 1.01"));
        // The sum takes the remaining amounts of the returns, not their totals: 1.01 + 0.20 =
        // 1.21. The 7 remaining on the sale stays out.
        const QString text = PdfProbe::text(pdf);
        QVERIFY2(text.contains(isReturn ? QStringLiteral("$ 1.21") : QStringLiteral("$ 0.00")), qPrintable(text));
    }

    void printsTheTotalBox_data()
    {
        QTest::addColumn<Kind>("kind");
        QTest::addColumn<double>("total");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("amount");
        QTest::newRow("customer debt") << Kind::customer << 125.5 << QStringLiteral("إجمالي الديون المستحقة") << QStringLiteral("$ 125.50");
        // A customer's amount keeps its minus sign under an unchanged label. For a supplier the
        // sign picks the label instead, and the amount is printed without it.
        QTest::newRow("customer credit keeps its sign") << Kind::customer << -12.0 << QStringLiteral("إجمالي الديون المستحقة") << QStringLiteral("$ -12.00");
        QTest::newRow("supplier owed") << Kind::supplier << -12.0 << QStringLiteral("إجمالي الديون (مطلوب منا)") << QStringLiteral("$ 12.00");
        // Zero belongs to the "in our favour" label, so only a balance below zero reads as owed.
        QTest::newRow("supplier settled") << Kind::supplier << 0.0 << QStringLiteral("إجمالي الرصيد (لنا عنده)") << QStringLiteral("$ 0.00");
        // Half a cent goes up: 80.405 is printed as 80.41.
        QTest::newRow("supplier in credit") << Kind::supplier << 80.405 << QStringLiteral("إجمالي الرصيد (لنا عنده)") << QStringLiteral("$ 80.41");
    }
    void printsTheTotalBox()
    {
        QFETCH(Kind, kind);
        QFETCH(double, total);
        QFETCH(QString, label);
        QFETCH(QString, amount);
        Account account;
        account.kind = kind;
        account.total = total;
        const QByteArray pdf = statement(account);
        QVERIFY2(contains(pdf, label), qPrintable(PdfProbe::text(pdf)));
        // Searched in the unreduced text, so that the sign, the currency mark and the decimal
        // point all have to match.
        QVERIFY2(PdfProbe::text(pdf).contains(amount), qPrintable(PdfProbe::text(pdf)));
    }

    void withoutInvoicesPrintsTheEmptyText_data()
    {
        QTest::addColumn<Kind>("kind");
        QTest::addColumn<QString>("empty");
        QTest::newRow("customer") << Kind::customer << QStringLiteral("لا توجد فواتير مسجلة لهذا الزبون");
        QTest::newRow("supplier") << Kind::supplier << QStringLiteral("لا توجد فواتير أو حركات مسجلة لهذا المورد حالياً");
    }
    void withoutInvoicesPrintsTheEmptyText()
    {
        QFETCH(Kind, kind);
        QFETCH(QString, empty);
        Account account;
        account.kind = kind;
        const QByteArray pdf = statement(account);
        QVERIFY2(contains(pdf, empty), qPrintable(PdfProbe::text(pdf)));
        // This is the heading of the paid column. Its absence shows that no empty table is drawn
        // next to the message.
        QVERIFY(!contains(pdf, QStringLiteral("المدفوع")));
        QVERIFY(contains(pdf, QStringLiteral("صفحة 1 من 1")));
    }

    // A statement with a line missing is worse than none: any entry that is no invoice fails it,
    // and nothing is saved.
    void anEntryThatCannotBeReadFailsTheStatement_data()
    {
        QTest::addColumn<json>("entry");
        QTest::newRow("a text") << json("not an invoice");
        QTest::newRow("an id that is no number") << json{{"id", "twelve"}};
        QTest::newRow("a status that is no text") << json{{"status", 5}};
        QTest::newRow("a list") << json::array({1, 2});
        // The value looks like a list but is a string, so it must be refused and not parsed.
        QTest::newRow("items that are no list") << json{{"items", "[1, 2]"}};
        QTest::newRow("a number") << json(42);
    }
    void anEntryThatCannotBeReadFailsTheStatement()
    {
        QFETCH(json, entry);
        for (Kind kind : {Kind::customer, Kind::supplier}) {
            Account account;
            account.kind = kind;
            // The unreadable entry sits between two good ones, so quietly skipping it would still
            // yield a plausible statement with two rows. Only the exception rules that out.
            account.invoices = {invoice(11), entry, invoice(13)};
            QVERIFY_THROWS_EXCEPTION(pdf::PdfError, awaitTask(share(account)));
            QVERIFY(QDir(m_desktop).entryList(QDir::Files | QDir::Hidden).isEmpty());
        }
    }

    // Sums of cents that would pass 64 bits count like amounts that cannot be read (UBSan aborts
    // on the overflow itself).
    void returnsThatOverflowTheSumCountAsUnreadable()
    {
        Account account;
        account.kind = Kind::customer;
        // In cents, 6e16 is 6e18, which fits below the signed 64-bit limit of about 9.22e18, but
        // two of them make 1.2e19. The small third return shows that adding goes on after the one
        // that was left out.
        account.invoices = {invoice(1, QStringLiteral("sale_return"), 6e16, 0, 6e16),
                            invoice(2, QStringLiteral("sale_return"), 6e16, 0, 6e16),
                            invoice(3, QStringLiteral("sale_return"), 1, 0, 1)};
        const QByteArray pdf = statement(account);
        QCOMPARE(tableRows(pdf).size(), std::size_t(3));
        // 6e16 + 1 (the second 6e16 would overflow and counts as nothing), its digits wrapped in
        // the narrow box: "60000000000000" over "001.00"; an overflow would print a negative sum
        const QString text = PdfProbe::text(pdf);
        QVERIFY2(text.contains(QStringLiteral("60000000000000\n")) && text.contains(QStringLiteral("001.00")),
                 qPrintable(text));
        // A negative sum would have its minus after the currency mark, as in "$ -12.00". The
        // return rows put it in front, as in "- $ 40.00", so they do not trip this check.
        QVERIFY2(!text.contains(QStringLiteral("$ -")), qPrintable(text));
    }

    void aLongStatementCarriesItsFooterAndTableHeaderOnEveryPage_data()
    {
        QTest::addColumn<Kind>("kind");
        QTest::addColumn<QString>("productLine");
        QTest::addColumn<QString>("signature");
        QTest::newRow("customer") << Kind::customer << QStringLiteral("تم إصدار هذا الكشف بواسطة تطبيق فورتيلان")
                                  << QStringLiteral("توقيع الزبون للمطابقة:");
        QTest::newRow("supplier") << Kind::supplier << QStringLiteral("تم إصدار هذا الكشف بواسطة تطبيق فورتيلان")
                                  << QStringLiteral("توقيع المندوب / الشركة:");
    }
    void aLongStatementCarriesItsFooterAndTableHeaderOnEveryPage()
    {
        QFETCH(Kind, kind);
        QFETCH(QString, productLine);
        QFETCH(QString, signature);
        Account account;
        account.kind = kind;
        const int count = 120;
        // Every tenth invoice is a return, which makes 12 among the 120, so both row styles occur
        // across the page breaks.
        for (int i = 1; i <= count; ++i)
            account.invoices.push_back(invoice(i, i % 10 ? QStringLiteral("sale") : QStringLiteral("sale_return")));
        const QByteArray pdf = statement(account);

        const PdfProbe::Info info = PdfProbe::info(pdf);
        QVERIFY2(info.pages >= 4, qPrintable(QString::number(info.pages)));
        QVERIFY2(info.pageSize.contains(QStringLiteral("(A4)")), qPrintable(info.pageSize));
        QStringList faces;
        for (const PdfProbe::Font &font : PdfProbe::fonts(pdf)) {
            QVERIFY2(font.embedded, qPrintable(font.name));
            // An embedded subset carries a prefix, as in "ABCDEF+Cairo-Regular". Taking the part
            // after the last plus sign leaves the bare face name and also works without a prefix.
            faces << font.name.section(QLatin1Char('+'), -1);
        }
        QVERIFY(faces.contains(QStringLiteral("Cairo-Regular")));
        QVERIFY(faces.contains(QStringLiteral("Cairo-Bold")));

        const QStringList pages = PdfProbe::pageTexts(pdf);
        QCOMPARE(pages.size(), info.pages);
        for (int p = 0; p < pages.size(); ++p) {
            const QString text = bare(pages[p]);
            // The page total has to be right on the first page already, so it must be known before
            // that page's footer is drawn.
            QVERIFY2(text.contains(bare(QStringLiteral("صفحة %1 من %2").arg(p + 1).arg(info.pages))), qPrintable(pages[p]));
            QVERIFY(text.contains(bare(productLine)));
            QVERIFY(text.contains(bare(signature)));
            QCOMPARE(text.count(bare(QStringLiteral("المدفوع"))), 1);  // the table's header
        }
        // Every row once, in order, across the pages.
        const std::vector<QStringList> rows = tableRows(pdf);
        QCOMPARE(rows.size(), std::size_t(count));
        for (int i = 0; i < count; ++i) {
            QCOMPARE(rows[std::size_t(i)][0], QString::number(i + 1));
            // In the text as read back, the # follows the number, so row 10 has to end in
            // "INV-10#".
            QVERIFY(rows[std::size_t(i)][2].endsWith(QStringLiteral("INV-%1#").arg(i + 1)));
        }
    }

    // A person's name or an invoice number of thousands of letters is cut to two lines with an
    // ellipsis: the statement is saved, one page, the name's start in it.
    void aNameOrNumberOfThousandsOfLettersIsCut_data()
    {
        QTest::addColumn<Kind>("kind");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("number");
        // 28 letters repeated 110 times make 3,080, cut to 3,000. There is no space in them, so a
        // line cannot be broken between words.
        const QString letters = QStringLiteral("ابتثجحخدذرزسشصضطظعغفقكلمنهوي").repeated(110).left(3000);
        // The opposite case: 2,400 characters with a space after every third letter, so there are
        // plenty of places to break.
        const QString words = QStringLiteral("اسم ").repeated(600);
        QTest::newRow("customer, 3,000 letters") << Kind::customer << QStringLiteral("زبون") + letters << QString();
        QTest::newRow("supplier, words") << Kind::supplier << QStringLiteral("مورد ") + words << QString();
        QTest::newRow("a number of 3,000 letters") << Kind::customer << QStringLiteral("سامر") << QStringLiteral("رقم") + letters;
    }
    void aNameOrNumberOfThousandsOfLettersIsCut()
    {
        QFETCH(Kind, kind);
        QFETCH(QString, name);
        QFETCH(QString, number);
        Account account;
        account.kind = kind;
        account.name = name;
        json entry = invoice(1);
        if (!number.isEmpty())
            entry["number"] = number.toStdString();
        account.invoices = {entry, invoice(2)};
        const QByteArray pdf = statement(account);
        QVERIFY(!pdf.isEmpty());
        QCOMPARE(PdfProbe::info(pdf).pages, 1);
        // Looks for the first 12 characters of whichever text is the long one, since the cut has
        // to fall at the end.
        const QString start = (number.isEmpty() ? name : number).left(12);
        QVERIFY2(bare(PdfProbe::text(pdf)).contains(bare(start)), qPrintable(PdfProbe::text(pdf)));
        QVERIFY(endsCut(PdfProbe::text(pdf)));
        // the row after it keeps its figures
        const std::vector<QStringList> rows = tableRows(pdf);
        // Only the last row is read, so the test does not depend on how the row with the cut
        // number comes back from the layout.
        QVERIFY(!rows.empty());
        QCOMPARE(rows.back().first(), QStringLiteral("2"));
        QCOMPARE(rows.back()[3], QStringLiteral("$ 100.00"));
    }

    // What still cannot be laid out (a shop name of thousands of words) fails cleanly.
    void aShopNameTooLongForAPageFailsCleanly()
    {
        // 6,000 repeats of four characters make 24,000. Unlike a person's name, the shop name is
        // not shortened, so the layout itself has to report the failure.
        QVERIFY(QCoro::waitFor(CacheHelper::saveData(QStringLiteral("shop_name"), json(QStringLiteral("اسم ").repeated(6000).toStdString()))));
        Account account;
        QVERIFY_THROWS_EXCEPTION(pdf::PdfError, awaitTask(share(account)));
        QVERIFY(QDir(m_desktop).entryList(QDir::Files | QDir::Hidden).isEmpty());
    }

    void previewOpensOverItsPageAndCompletesWhenClosed_data()
    {
        QTest::addColumn<Kind>("kind");
        QTest::newRow("customer") << Kind::customer;
        QTest::newRow("supplier") << Kind::supplier;
    }
    void previewOpensOverItsPageAndCompletesWhenClosed()
    {
        QFETCH(Kind, kind);
        QWidget page;
        page.resize(800, 600);
        page.show();
        Account account;
        account.kind = kind;
        account.name = QStringLiteral("أحمد / علي");
        for (int i = 1; i <= 40; ++i)
            account.invoices.push_back(invoice(i));
        bool done = false;
        // QCoro tasks start at once, and the continuation sets the flag when the task ends. The
        // test does not await the task, because the dialog has to be inspected and closed while it
        // is still pending.
        preview(account, &page).then([&done] { done = true; });

        QDialog *dialog = nullptr;
        // The macro keeps the event loop running and repeats the search until the dialog exists
        // and is visible; the assignment inside the condition keeps the pointer for the checks
        // below.
        QTRY_VERIFY_WITH_TIMEOUT((dialog = page.findChild<QDialog *>(QStringLiteral("pdf_print_preview")))
                                     && dialog->isVisible(), 30000);
        QVERIFY(!done);
        // Window modality blocks the page the dialog belongs to, not the application's other
        // windows.
        QCOMPARE(dialog->windowModality(), Qt::WindowModal);
        // The job name is no file path, so the slash stays and only the spaces become underscores.
        // The saved file for the same name drops the slash.
        QCOMPARE(dialog->property("jobName").toString(), QStringLiteral("كشف_حساب_أحمد_/_علي.pdf"));
        QVERIFY(dialog->property("pageCount").toInt() >= 3);

        // Leaving without printing is a normal end: the task has to complete here too.
        dialog->reject();
        QTRY_VERIFY_WITH_TIMEOUT(done, 30000);
    }

    void previewEndsWhenItsPageGoesAway()
    {
        // Held by pointer so that the page can be destroyed in the middle of the test, while the
        // preview is still open.
        auto page = std::make_unique<QWidget>();
        page->show();
        Account account;
        account.invoices = {invoice(1)};
        bool done = false;
        preview(account, page.get()).then([&done] { done = true; });
        QTRY_VERIFY_WITH_TIMEOUT(page->findChild<QDialog *>(QStringLiteral("pdf_print_preview")), 30000);
        // Deleting the page also deletes the dialog, which is its child, without anyone closing
        // it. The waiting task must notice and finish, not stay pending for good.
        page.reset();
        QTRY_VERIFY_WITH_TIMEOUT(done, 30000);
    }

    void previewOverANavigatorPageClosesWithThePages()
    {
        NavigatorFixture fixture;
        auto *details = new QWidget;
        fixture.navigator()->push(details);
        Account account;
        account.kind = Kind::supplier;
        account.invoices = {invoice(1)};
        bool done = false;
        preview(account, details).then([&done] { done = true; });
        // The dialog has to be registered with the navigator, not merely be shown; otherwise going
        // back through the pages could not close it.
        QTRY_VERIFY_WITH_TIMEOUT(!fixture.navigator()->openDialogs().isEmpty(), 30000);
        QCOMPARE(fixture.navigator()->openDialogs().first()->objectName(), QStringLiteral("pdf_print_preview"));
        // Returning to the first page removes the details page and the dialog over it, and the
        // pending task has to end with them.
        fixture.navigator()->popToFirst();
        QTRY_VERIFY_WITH_TIMEOUT(done, 30000);
    }

    void previewOfAStatementThatCannotBeLaidOutFailsBeforeAnyDialog()
    {
        QWidget page;
        page.show();
        QVERIFY(QCoro::waitFor(CacheHelper::saveData(QStringLiteral("shop_name"), json(QStringLiteral("اسم ").repeated(6000).toStdString()))));
        Account account;
        // Awaiting directly works only because the failure comes before a dialog opens; a preview
        // that succeeded would stay pending until somebody closed it.
        QVERIFY_THROWS_EXCEPTION(pdf::PdfError, awaitTask(preview(account, &page)));
        QVERIFY(!page.findChild<QDialog *>(QStringLiteral("pdf_print_preview")));
    }
};

QTEST_MAIN(TestAccountStatementPdf)
#include "tst_account_statement_pdf.moc"
