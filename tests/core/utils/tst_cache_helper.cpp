/*
 * Tests CacheHelper, a typed key-value store that answers reads from memory and keeps its values
 * in one JSON file. The store is static and shared by all tests, so init() empties the temporary
 * folder and points the store at a fresh path before each one. A check made right after a save
 * sees the memory copy; calling restart() first makes the store load the file again, so the check
 * sees what reached the disk. Saves and clears are coroutines run to their end with
 * QCoro::waitFor, while the getters return directly.
 */
#include "core/utils/cache_helper.h"

#include <QCoro/QCoroTask>
#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>

using nlohmann::json;
// QTest::addColumn and QFETCH carry values through QMetaType, which needs this declaration at
// global scope before the first json column.
Q_DECLARE_METATYPE(json)

class TestCacheHelper : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    // The file the store is pointed at. A test may change it before a restart(), since init() sets
    // it again for the next test.
    QString m_path;

    // Initialises the store again on the same path, which stands in for a new start of the
    // program.
    void restart() { QCoro::waitFor(CacheHelper::init(m_path)); }
    bool save(const QString &key, const json &value)
    {
        return QCoro::waitFor(CacheHelper::saveData(key, value));
    }
    // Empty both for a file that cannot be opened and for one without content, so an empty result
    // does not tell the two apart.
    QByteArray fileBytes() const
    {
        QFile file(m_path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    // Lists the damaged files the store has moved out of the way, matched by the suffix it appends
    // to the file name.
    QStringList setAsideFiles() const
    {
        return QDir(m_dir.path()).entryList({QStringLiteral("preferences.json.corrupt-*")}, QDir::Files);
    }

private Q_SLOTS:
    void initTestCase()
    {
        // Redirects QStandardPaths to test folders. It has to come before the default location is
        // used, or the test of that location would write to and clear the user's real settings.
        QStandardPaths::setTestModeEnabled(true);
        QVERIFY(m_dir.isValid());
    }

    void init()
    {
        // A fresh file per test; leftovers of a previous test are removed.
        m_path = m_dir.filePath(QStringLiteral("preferences.json"));
        QDir dir(m_dir.path());
        for (const QString &name : dir.entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot)) {
            QFileInfo info(dir.filePath(name));
            // Both kinds occur: the failed-write test makes a folder named "sub" and leaves a
            // plain file of that name behind.
            if (info.isDir())
                QDir(info.filePath()).removeRecursively();
            else
                QFile::remove(info.filePath());
        }
        // Runs after the clean-up, so the store starts without a file and drops what the previous
        // test left in memory.
        restart();
    }

    void defaultLocationIsTheConfigFolder()
    {
        // Without a path the store picks its own location. The next init() points it back to the
        // temporary folder.
        QCoro::waitFor(CacheHelper::init());
        const QString expected = QDir(QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation))
                                     .filePath(QStringLiteral("preferences.json"));
        QCOMPARE(CacheHelper::filePath(), expected);
        QVERIFY(QCoro::waitFor(CacheHelper::saveData(QStringLiteral("user_name"), "x")));
        QVERIFY(QFile::exists(expected));
        // Empties the store in the default folder, so that the saved name is not found there by a
        // later run.
        QVERIFY(QCoro::waitFor(CacheHelper::clearAll()));
    }

    void typesSurviveARestart_data()
    {
        QTest::addColumn<json>("value");
        QTest::addColumn<int>("type");  // json::value_t
        QTest::newRow("text") << json("أحمد") << int(json::value_t::string);
        QTest::newRow("text one") << json("1") << int(json::value_t::string);
        QTest::newRow("text false") << json("false") << int(json::value_t::string);
        QTest::newRow("empty text") << json("") << int(json::value_t::string);
        QTest::newRow("integer one") << json(1) << int(json::value_t::number_integer);
        QTest::newRow("negative integer") << json(-42) << int(json::value_t::number_integer);
        // This is 2^53 + 1, the first positive integer a double cannot hold. Passed through a
        // double it would come back as 9007199254740992.
        QTest::newRow("big integer") << json(qint64(9007199254740993LL)) << int(json::value_t::number_integer);
        // Has to be written as 1.0; written as 1 it would be read back as an integer.
        QTest::newRow("double one") << json(1.0) << int(json::value_t::number_float);
        QTest::newRow("double 2.5") << json(2.5) << int(json::value_t::number_float);
        QTest::newRow("double 0.1") << json(0.1) << int(json::value_t::number_float);
        QTest::newRow("true") << json(true) << int(json::value_t::boolean);
        QTest::newRow("false") << json(false) << int(json::value_t::boolean);
    }

    void typesSurviveARestart()
    {
        QFETCH(json, value);
        QFETCH(int, type);
        QVERIFY(save(QStringLiteral("k"), value));
        restart();
        const auto read = CacheHelper::getData(QStringLiteral("k"));
        QVERIFY(read.has_value());
        // Signed and unsigned integers are one type to the callers.
        const auto readType = read->is_number_unsigned() ? json::value_t::number_integer : read->type();
        QCOMPARE(int(readType), type);
        // Compares the text form, because json's == treats 1 and 1.0 as equal while their dumps
        // differ.
        QCOMPARE(read->dump(), value.dump());
    }

    // Stores four values that are easily mixed up and reads each with its own getter. A getter for
    // another type must throw and not convert, even from integer to double.
    void oneTrueAndTextOneStayApart()
    {
        QVERIFY(save(QStringLiteral("int"), 1));
        QVERIFY(save(QStringLiteral("double"), 1.0));
        QVERIFY(save(QStringLiteral("bool"), true));
        QVERIFY(save(QStringLiteral("text"), "1"));
        restart();
        QCOMPARE(CacheHelper::getInt(QStringLiteral("int")), std::optional<qint64>(1));
        QCOMPARE(CacheHelper::getDouble(QStringLiteral("double")), std::optional<double>(1.0));
        QCOMPARE(CacheHelper::getBool(QStringLiteral("bool")), std::optional<bool>(true));
        QCOMPARE(CacheHelper::getString(QStringLiteral("text")), std::optional<QString>(QStringLiteral("1")));
        QVERIFY_THROWS_EXCEPTION(CacheTypeError, CacheHelper::getDouble(QStringLiteral("int")));
        QVERIFY_THROWS_EXCEPTION(CacheTypeError, CacheHelper::getInt(QStringLiteral("double")));
        QVERIFY_THROWS_EXCEPTION(CacheTypeError, CacheHelper::getInt(QStringLiteral("bool")));
        QVERIFY_THROWS_EXCEPTION(CacheTypeError, CacheHelper::getBool(QStringLiteral("int")));
        QVERIFY_THROWS_EXCEPTION(CacheTypeError, CacheHelper::getString(QStringLiteral("int")));
        QVERIFY_THROWS_EXCEPTION(CacheTypeError, CacheHelper::getInt(QStringLiteral("text")));
        // getData() makes the same check when it is given an expected type.
        QVERIFY_THROWS_EXCEPTION(CacheTypeError, CacheHelper::getData(QStringLiteral("bool"), json::value_t::string));
    }

    void isActiveSavedAsIntegerReadsBackAsInteger()
    {
        QVERIFY(save(QStringLiteral("is_active"), 1));
        restart();
        const auto read = CacheHelper::getData(QStringLiteral("is_active"));
        // is_number_integer() is true for signed and unsigned integers alike, so the unsigned 1
        // from the parser passes.
        QVERIFY(read && read->is_number_integer());
        QCOMPARE(read->get<int>(), 1);
    }

    // The store holds text, numbers and flags. NaN and infinity are numbers without a JSON form:
    // they would be dumped as null, and a file with a null value counts as corrupt at the next
    // start.
    void otherValuesStoreNothing_data()
    {
        QTest::addColumn<json>("value");
        QTest::newRow("null") << json(nullptr);
        QTest::newRow("list") << json::array({1, 2});
        QTest::newRow("empty list") << json::array();
        QTest::newRow("map") << json::object({{"a", 1}});
        QTest::newRow("nan") << json(std::numeric_limits<double>::quiet_NaN());
        QTest::newRow("infinity") << json(std::numeric_limits<double>::infinity());
    }

    void otherValuesStoreNothing()
    {
        QFETCH(json, value);
        QVERIFY(save(QStringLiteral("kept"), "yes"));
        QVERIFY(save(QStringLiteral("k"), "before"));
        // The refused save must leave the earlier value in place, in memory and, as checked after
        // the restart, in the file.
        QVERIFY(!save(QStringLiteral("k"), value));
        QCOMPARE(CacheHelper::getString(QStringLiteral("k")), std::optional<QString>(QStringLiteral("before")));
        restart();
        QCOMPARE(CacheHelper::getString(QStringLiteral("k")), std::optional<QString>(QStringLiteral("before")));
        // Shows that the file stayed readable: a damaged one would have been set aside at the
        // restart.
        QVERIFY(setAsideFiles().isEmpty());
    }

    // A missing key gives an empty optional from every getter; the type error is for keys that
    // exist with another type.
    void absentKeyIsNoneForEveryRead()
    {
        QVERIFY(!CacheHelper::getData(QStringLiteral("shop_name")).has_value());
        QVERIFY(!CacheHelper::getString(QStringLiteral("shop_name")).has_value());
        QVERIFY(!CacheHelper::getInt(QStringLiteral("shop_id")).has_value());
        QVERIFY(!CacheHelper::getBool(QStringLiteral("is_active")).has_value());
        QVERIFY(!CacheHelper::getDouble(QStringLiteral("x")).has_value());
    }

    void overwriteChangesType()
    {
        QVERIFY(save(QStringLiteral("is_active"), "true"));
        // The type is not fixed by the first save. Had the text stayed, getBool() below would
        // throw.
        QVERIFY(save(QStringLiteral("is_active"), false));
        restart();
        QCOMPARE(CacheHelper::getBool(QStringLiteral("is_active")), std::optional<bool>(false));
    }

    void clearAllRemovesEveryKeyOnDiskToo()
    {
        QVERIFY(save(QStringLiteral("user_name"), "u"));
        QVERIFY(save(QStringLiteral("shop_id"), 7));
        QVERIFY(save(QStringLiteral("is_active"), false));
        QVERIFY(QCoro::waitFor(CacheHelper::clearAll()));
        QVERIFY(!CacheHelper::getData(QStringLiteral("user_name")));
        QVERIFY(!CacheHelper::getData(QStringLiteral("is_active")));
        // With false stored before, a true result here means that the flag is really gone and the
        // default applies.
        QVERIFY(CacheHelper::isActive());
        restart();
        QVERIFY(!CacheHelper::getData(QStringLiteral("user_name")));
        QVERIFY(!CacheHelper::getData(QStringLiteral("shop_id")));
        QVERIFY(!CacheHelper::getData(QStringLiteral("is_active")));
    }

    void corruptFileIsSetAsideAndAnEmptyStoreUsed_data()
    {
        QTest::addColumn<QByteArray>("contents");
        QTest::newRow("truncated") << QByteArray("{\"user_name\": \"ab");
        QTest::newRow("garbage") << QByteArray("\xff\xfe not json");
        // An existing but empty file counts as damaged, whereas a missing file is a normal first
        // start.
        QTest::newRow("empty file") << QByteArray();
        // This row and the ones below are valid JSON but not a valid store, which is an object
        // whose values are text, numbers or flags.
        QTest::newRow("a list") << QByteArray("[1, 2]");
        QTest::newRow("a text") << QByteArray("\"x\"");
        QTest::newRow("nested map value") << QByteArray("{\"a\": {\"b\": 1}}");
        QTest::newRow("null value") << QByteArray("{\"a\": null}");
    }

    void corruptFileIsSetAsideAndAnEmptyStoreUsed()
    {
        QFETCH(QByteArray, contents);
        {
            // The inner scope closes the file, which flushes it, before the restart reads it.
            QFile file(m_path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(contents);
        }
        restart();
        QVERIFY(!CacheHelper::getData(QStringLiteral("user_name")));
        // "a" is the key used in the last two rows: one bad value discards the whole file, not
        // just its entry.
        QVERIFY(!CacheHelper::getData(QStringLiteral("a")));
        QVERIFY(CacheHelper::isActive());

        // The damaged file is kept, byte for byte, beside the store.
        const QStringList aside = setAsideFiles();
        QCOMPARE(aside.size(), 1);
        QFile kept(m_dir.filePath(aside.first()));
        QVERIFY(kept.open(QIODevice::ReadOnly));
        QCOMPARE(kept.readAll(), contents);
        // The file was moved, not copied, so nothing is at the store's path until the next save.
        QVERIFY(!QFile::exists(m_path));

        // The store works again and the next start reads it normally.
        QVERIFY(save(QStringLiteral("user_name"), "new"));
        restart();
        QCOMPARE(CacheHelper::getString(QStringLiteral("user_name")), std::optional<QString>(QStringLiteral("new")));
        // Still one: the restart read the new file without setting it aside.
        QCOMPARE(setAsideFiles().size(), 1);
    }

    // The two starts follow each other at once, so the set-aside names must differ even then, or
    // the second file would take the place of the first.
    void twoCorruptStartsKeepBothFiles()
    {
        for (int i = 0; i < 2; ++i) {
            QFile file(m_path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("{broken " + QByteArray::number(i));
            file.close();
            restart();
        }
        QCOMPARE(setAsideFiles().size(), 2);
    }

    void failedWriteYieldsFalseAndChangesNothing()
    {
        // The store lives in a folder that is then replaced by a plain file: no write can succeed
        // (this holds for root too, unlike a read-only folder).
        QDir(m_dir.path()).mkdir(QStringLiteral("sub"));
        const QString sub = m_dir.filePath(QStringLiteral("sub"));
        m_path = QDir(sub).filePath(QStringLiteral("preferences.json"));
        restart();
        QVERIFY(save(QStringLiteral("user_name"), "before"));
        QVERIFY(save(QStringLiteral("is_active"), true));
        // The store has already been loaded from this folder, so the values "before" and true are
        // now in memory alone.
        QVERIFY(QDir(sub).removeRecursively());
        {
            // Opening for writing creates a plain file under the folder's name. The folder can
            // then not be made again, and no file can be created inside it.
            QFile blocker(sub);
            QVERIFY(blocker.open(QIODevice::WriteOnly));
        }

        // The four failing calls cover an existing key, a new key, a batch and a clear, as each
        // changes the memory copy in another way.
        QVERIFY(!save(QStringLiteral("user_name"), "after"));
        QVERIFY(!save(QStringLiteral("shop_id"), 3));
        QVERIFY(!QCoro::waitFor(
            CacheHelper::saveAll({{QStringLiteral("user_name"), "after"}, {QStringLiteral("shop_id"), 3}})));
        QVERIFY(!QCoro::waitFor(CacheHelper::clearAll()));
        // The memory copy was rolled back: reads match what a restart would see.
        QCOMPARE(CacheHelper::getString(QStringLiteral("user_name")), std::optional<QString>(QStringLiteral("before")));
        // This key was new, so undoing the save means removing it, not restoring a value.
        QVERIFY(!CacheHelper::getData(QStringLiteral("shop_id")));
        QCOMPARE(CacheHelper::getBool(QStringLiteral("is_active")), std::optional<bool>(true));
    }

    void writesLeaveNoTemporaryFiles()
    {
        for (int i = 0; i < 5; ++i)
            QVERIFY(save(QStringLiteral("n"), i));
        // Hidden files are listed too, so a temporary file whose name starts with a dot would be
        // found.
        const QStringList files = QDir(m_dir.path()).entryList(QDir::Files | QDir::Hidden);
        QCOMPARE(files, QStringList{QStringLiteral("preferences.json")});
        QVERIFY(!fileBytes().isEmpty());
    }

    // A write replaces the file (a new inode); a value equal to the stored one leaves it alone.
    void unchangedValueIsNotWrittenAgain_data()
    {
        QTest::addColumn<json>("stored");
        QTest::addColumn<json>("saved");
        QTest::addColumn<bool>("rewritten");
        QTest::newRow("same text") << json("سلمى") << json("سلمى") << false;
        QTest::newRow("same integer") << json(7) << json(7) << false;
        QTest::newRow("same flag") << json(false) << json(false) << false;
        QTest::newRow("another text") << json("سلمى") << json("سلمى ") << true;
        // json's == calls 1 and 1.0 equal, so the store has to compare the kinds as well or it
        // would skip this write.
        QTest::newRow("integer to double") << json(1) << json(1.0) << true;
        QTest::newRow("flag to text") << json(true) << json("true") << true;
    }

    void unchangedValueIsNotWrittenAgain()
    {
        QFETCH(json, stored);
        QFETCH(json, saved);
        QFETCH(bool, rewritten);
        QVERIFY(save(QStringLiteral("k"), stored));
        // After the restart a stored 7 is held as unsigned while the saved 7 is signed. They must
        // still count as the same value.
        restart();  // the stored value as a start reads it back
        // Gives 0 when the file cannot be examined.
        const auto inode = [this] {
            struct stat info {};
            return ::stat(QFile::encodeName(m_path).constData(), &info) == 0 ? info.st_ino : ino_t(0);
        };
        const ino_t before = inode();
        // Rules out a failed lookup, which would make the comparison of the two numbers
        // meaningless.
        QVERIFY(before != 0);
        QVERIFY(save(QStringLiteral("k"), saved));
        QCOMPARE(inode() != before, rewritten);
        restart();
        const std::optional<json> read = CacheHelper::getData(QStringLiteral("k"));
        QVERIFY(read);
        QCOMPARE(*read, saved);
        // of the saved kind too (1 and 1.0 compare equal)
        QCOMPARE(std::string(read->type_name()), std::string(saved.type_name()));
        QCOMPARE(read->is_number_float(), saved.is_number_float());
    }

    // A batch is all or nothing: the list makes the save fail, and the valid name beside it must
    // not be stored either.
    void saveAllStoresEveryValueOrNone()
    {
        QVERIFY(save(QStringLiteral("user_name"), "قبل"));
        // The raw bytes are kept to show that the refused batch did not touch the file at all.
        const QByteArray before = fileBytes();
        // one value the store cannot hold: nothing of the batch is stored
        QVERIFY(!QCoro::waitFor(CacheHelper::saveAll(
            {{QStringLiteral("user_name"), "بعد"}, {QStringLiteral("shop"), json::array({1, 2})}})));
        QCOMPARE(fileBytes(), before);
        QCOMPARE(CacheHelper::getString(QStringLiteral("user_name")), std::optional<QString>(QStringLiteral("قبل")));

        QVERIFY(QCoro::waitFor(CacheHelper::saveAll({{QStringLiteral("user_name"), "بعد"},
                                                     {QStringLiteral("shop_id"), 12},
                                                     {QStringLiteral("is_active"), false}})));
        // The saved batch is checked from disk, with each value read by the getter of its own
        // type.
        restart();
        QCOMPARE(CacheHelper::getString(QStringLiteral("user_name")), std::optional<QString>(QStringLiteral("بعد")));
        QCOMPARE(CacheHelper::getInt(QStringLiteral("shop_id")), std::optional<qint64>(12));
        QCOMPARE(CacheHelper::getBool(QStringLiteral("is_active")), std::optional<bool>(false));
    }

    // Two stored values mean inactive: the flag false and the exact text "false". Everything else
    // in the table counts as active, including 0, "0", "False" and a missing key.
    void isActive_data()
    {
        QTest::addColumn<json>("stored");  // null = nothing stored
        QTest::addColumn<bool>("expected");
        QTest::newRow("nothing") << json(nullptr) << true;
        QTest::newRow("bool true") << json(true) << true;
        QTest::newRow("bool false") << json(false) << false;
        QTest::newRow("text false") << json("false") << false;
        QTest::newRow("text true") << json("true") << true;
        QTest::newRow("text False") << json("False") << true;
        QTest::newRow("text 0") << json("0") << true;
        QTest::newRow("empty text") << json("") << true;
        QTest::newRow("integer 0") << json(0) << true;
        QTest::newRow("integer 1") << json(1) << true;
        QTest::newRow("double 0.0") << json(0.0) << true;
    }

    void isActive()
    {
        QFETCH(json, stored);
        QFETCH(bool, expected);
        // Null stands for a row that stores nothing; the store would refuse it, and the QVERIFY
        // would fail.
        if (!stored.is_null())
            QVERIFY(save(QStringLiteral("is_active"), stored));
        // Checked twice, first from memory and then as read back from the file.
        QCOMPARE(CacheHelper::isActive(), expected);
        restart();
        QCOMPARE(CacheHelper::isActive(), expected);
    }
};

// Runs under a QCoreApplication without a GUI, which provides the event loop that QCoro::waitFor
// needs.
QTEST_GUILESS_MAIN(TestCacheHelper)
#include "tst_cache_helper.moc"
