/*
 * Checks how PDF files get their names and reach the disk: unsafe characters are dropped, long
 * names are cut to fit, the desktop folder is found, and the bytes are written or the failure is
 * reported. Saving runs as a task; awaitTask() waits for it and hands back the path of the file or
 * throws the task's error. All files go below one temporary folder that the tests share, so a test
 * uses a subfolder of its own or removes what it wrote. Environment variables are recorded once at
 * the start and put back after each test, as one test points them at the temporary folder.
 */
#include "kit/pdf/pdf_error.h"
#include "kit/pdf/pdf_files.h"
#include "support/await_task.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <optional>

#include <unistd.h>

using namespace pdf;

namespace {

// Returns an empty array for a file that cannot be opened too. The tests therefore compare with
// contents that are not empty, and a missing file fails them.
QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

class TestPdfFiles : public QObject
{
    Q_OBJECT

private:
    // Removed with everything in it when the test object is destroyed.
    QTemporaryDir m_dir;
    // The values found at the start, which cleanup() restores.
    QByteArray m_home, m_config;

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        m_home = qgetenv("HOME");
        m_config = qgetenv("XDG_CONFIG_HOME");
    }
    // Runs after every test and data row, also after a failed one, so a changed HOME cannot reach
    // the next test.
    void cleanup()
    {
        qputenv("HOME", m_home);
        qputenv("XDG_CONFIG_HOME", m_config);
    }

    void unsafeCharactersAreDropped_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("clean");
        QTest::newRow("plain") << QStringLiteral("أحمد علي") << QStringLiteral("أحمد علي");
        // Nine signs between ten letters: each sign is dropped without a replacement, and the
        // letters close up.
        QTest::newRow("every unsafe sign") << QStringLiteral("a\\b/c:d*e?f\"g<h>i|j") << QStringLiteral("abcdefghij");
        // Covers both control ranges and DEL: tab, line ends and U+001F from the lower one,
        // U+007F, and U+009B from the upper one.
        QTest::newRow("control characters") << QStringLiteral("a\tb\nc\rd") + QChar(0x1F) + QChar(0x7F) + QChar(0x9B)
                                            << QStringLiteral("abcd");
        // The function filters single characters and does not judge the name as a whole, so even
        // ".." passes through unchanged.
        QTest::newRow("dots stay") << QStringLiteral("..") << QStringLiteral("..");
        // embeddings, overrides and isolates could make one name look like another
        QTest::newRow("bidi controls") << QStringLiteral("a\u202Ab\u202Bc\u202Cd\u202De\u202Ef\u2066g\u2067h\u2068i\u2069j")
                                       << QStringLiteral("abcdefghij");
        // Shown with the override in place, the tail "fdp.exe" is drawn backwards and the name
        // reads as "invoiceexe.pdf". Without it the true extension is visible.
        QTest::newRow("an override faking an extension") << QStringLiteral("invoice\u202Efdp.exe")
                                                          << QStringLiteral("invoicefdp.exe");
        // joiners and marks are parts of letters and emoji: they stay
        QTest::newRow("joiners and marks stay") << QStringLiteral("بَ\u200D👨\u200D👩") << QStringLiteral("بَ\u200D👨\u200D👩");
    }
    void unsafeCharactersAreDropped()
    {
        QFETCH(QString, name);
        QFETCH(QString, clean);
        QCOMPARE(withoutUnsafeFileNameCharacters(name), clean);
    }

    // A name too long for the file system is cut at the end of a grapheme (a letter keeps its
    // marks, an emoji its joined parts) so that it fits with room for QSaveFile's temporary
    // suffix; the extension stays whole. Such a file can then be saved.
    void aLongNameIsCutAtAGraphemeToFit_data()
    {
        // The units differ in size on purpose. In UTF-16 the joined emoji takes 8 code units
        // (2+1+2+1+2) and 18 bytes in UTF-8, while a Latin letter takes one of each, so a cut by
        // characters or bytes alone would split some of them.
        QTest::addColumn<QString>("unit");  // one grapheme, repeated
        QTest::newRow("Arabic letters") << QStringLiteral("س");
        QTest::newRow("letters with marks") << QStringLiteral("بَّ");
        QTest::newRow("joined emoji") << QStringLiteral("👨\u200D👩\u200D👧");
        QTest::newRow("flags") << QStringLiteral("🇸🇾");
        QTest::newRow("Latin") << QStringLiteral("a");
    }
    void aLongNameIsCutAtAGraphemeToFit()
    {
        QFETCH(QString, unit);
        const QString extension = QStringLiteral(".pdf");
        // Runs from names that fit easily to names many times too long. The fixed start of the
        // stem takes 7 bytes and the extension 4.
        for (int count : {1, 20, 115, 300, 2000}) {
            const QString stem = QStringLiteral("كشف_") + unit.repeated(count);
            const QString name = fittedFileName(stem, extension);
            QVERIFY2(name.endsWith(extension), qPrintable(name));
            const QString kept = name.chopped(extension.size());
            QVERIFY(stem.startsWith(kept));
            // whole graphemes only
            QCOMPARE((kept.size() - 4) % unit.size(), 0);
            // the file system's 255 bytes, less ".XXXXXX" that QSaveFile adds while writing
            const qsizetype bytes = QFile::encodeName(name).size();
            // This leaves 248 bytes. For the joined emoji the most that fits is 13 of them: 7 + 13
            // * 18 + 4 = 245, and a fourteenth would make 263.
            QVERIFY2(bytes <= 255 - 7, qPrintable(QString::number(bytes)));
            // Names between 201 and 248 bytes are held to the lower bound alone. 115 Arabic
            // letters make 7 + 230 + 4 = 241 bytes, which may stay whole or lose a little.
            if (QFile::encodeName(stem + extension).size() <= 200)
                QCOMPARE(name, stem + extension);  // what fits is kept whole
            else
                QVERIFY2(bytes > 200, qPrintable(QString::number(bytes)));  // and little more is cut than needed

            // Saves under the name for real, since the file system has the last word on whether it
            // fits.
            const QString path = awaitTask(saveToFolder("pdf", m_dir.path(), name));
            QCOMPARE(readAll(path), QByteArray("pdf"));
            // Removed at once, because the stems of 300 and 2000 units may be cut to the same
            // name.
            QVERIFY(QFile::remove(path));
        }
    }

    void theWindowsProfileFolder_data()
    {
        QTest::addColumn<QStringList>("variables");
        QTest::addColumn<QString>("folder");
        // The profile wins although drive and path are set as well, and to another place.
        QTest::newRow("profile") << QStringList{QStringLiteral("USERPROFILE=C:\\Users\\sam"),
                                                QStringLiteral("HOMEDRIVE=D:"), QStringLiteral("HOMEPATH=\\home")}
                                 << QStringLiteral("C:\\Users\\sam\\Desktop");
        // The backslash at the end of the path must not be doubled when the folder name is added.
        QTest::newRow("drive and path") << QStringList{QStringLiteral("HOMEDRIVE=D:"), QStringLiteral("HOMEPATH=\\home\\")}
                                        << QStringLiteral("D:\\home\\Desktop");
        QTest::newRow("path alone") << QStringList{QStringLiteral("HOMEPATH=\\home")} << QStringLiteral("\\home\\Desktop");
        // HOME is not consulted. With none of the three variables present there is no folder to
        // name.
        QTest::newRow("none") << QStringList{QStringLiteral("HOME=/root")} << QString();
        QTest::newRow("empty profile") << QStringList{QStringLiteral("USERPROFILE=")} << QString();
    }
    void theWindowsProfileFolder()
    {
        QFETCH(QStringList, variables);
        QFETCH(QString, folder);
        QProcessEnvironment environment;
        // Splits at the first "=" only, so a value could contain that sign itself. Passing the
        // variables in lets the Windows rule be tested on any system.
        for (const QString &v : variables)
            environment.insert(v.section(QLatin1Char('='), 0, 0), v.section(QLatin1Char('='), 1));
        QCOMPARE(profileDesktopFolder(environment), folder);
    }

    void savingWritesAndReplacesTheFile()
    {
        const QString folder = m_dir.filePath(QStringLiteral("replace"));
        QVERIFY(QDir().mkpath(folder));
        const QString first = awaitTask(saveToFolder("old", folder, QStringLiteral("كشف.pdf")));
        QCOMPARE(QDir::fromNativeSeparators(first), folder + QStringLiteral("/كشف.pdf"));
        const QString second = awaitTask(saveToFolder("new bytes", folder, QStringLiteral("كشف.pdf")));
        // The second save takes the same path, so the file is replaced and no numbered copy is
        // made beside it.
        QCOMPARE(second, first);
        QCOMPARE(readAll(second), QByteArray("new bytes"));
        // Hidden files are listed too, so that a temporary file left over from writing would be
        // found.
        QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("كشف.pdf")});
    }

    void theDesktopFolderIsTheUsersOne()
    {
        const QString home = m_dir.filePath(QStringLiteral("home"));
        const QString config = m_dir.filePath(QStringLiteral("config"));
        QVERIFY(QDir().mkpath(home + QStringLiteral("/Desktop")) && QDir().mkpath(config));
        // Both variables are set before the folder is looked up. The config folder is empty, so no
        // desktop setting of the real user, which Linux keeps in user-dirs.dirs there, can lead
        // elsewhere.
        qputenv("HOME", home.toLocal8Bit());
        qputenv("XDG_CONFIG_HOME", config.toLocal8Bit());
        QCOMPARE(desktopFolder(), home + QStringLiteral("/Desktop"));
        const QString path = awaitTask(saveToDesktop("pdf", QStringLiteral("a.pdf")));
        QCOMPARE(path, home + QStringLiteral("/Desktop/a.pdf"));
        QCOMPARE(readAll(path), QByteArray("pdf"));
    }

    // A desktop folder that does not exist yet (a profile that never had one) is made, parents
    // and all, and the file is saved in it.
    void aMissingFolderIsMade()
    {
        const QString folder = m_dir.filePath(QStringLiteral("made/for/the/file"));
        QVERIFY(!QFileInfo::exists(folder));
        QString path;
        // The path is declared outside the macro so that it can still be checked once the call is
        // known not to have thrown.
        QVERIFY_THROWS_NO_EXCEPTION(path = awaitTask(saveToFolder("pdf", folder, QStringLiteral("كشف.pdf"))));
        QCOMPARE(QDir::fromNativeSeparators(path), folder + QStringLiteral("/كشف.pdf"));
        QCOMPARE(readAll(path), QByteArray("pdf"));
    }

    // Every failure says what stood in the way (the program tells the user from it), and leaves
    // no file behind.
    void savingFailsWhereTheFileCannotBeWritten_data()
    {
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("where");
        const QString base = m_dir.filePath(QStringLiteral("failing"));
        // A folder that bears the name of a PDF, for the row in which the wanted file name is
        // already taken.
        QVERIFY(QDir().mkpath(base + QStringLiteral("/taken.pdf")));
        // An ordinary file standing where a folder is expected. It blocks both a folder of that
        // name and one below it.
        QFile plain(base + QStringLiteral("/plain-file"));
        QVERIFY(plain.open(QIODevice::WriteOnly));
        // An empty path in the last column means that the error names no place, as here and in the
        // row without a file name.
        QTest::newRow("no folder known") << QString() << QStringLiteral("a.pdf") << int(SaveError::Kind::noFolder) << QString();
        QTest::newRow("folder is a file") << base + QStringLiteral("/plain-file") << QStringLiteral("a.pdf")
                                          << int(SaveError::Kind::folderNotMade) << base + QStringLiteral("/plain-file");
        QTest::newRow("folder inside a file") << base + QStringLiteral("/plain-file/Desktop") << QStringLiteral("a.pdf")
                                              << int(SaveError::Kind::folderNotMade)
                                              << base + QStringLiteral("/plain-file/Desktop");
        QTest::newRow("name taken by a folder") << base << QStringLiteral("taken.pdf") << int(SaveError::Kind::nameTaken)
                                                << base + QStringLiteral("/taken.pdf");
        QTest::newRow("no name") << base << QString() << int(SaveError::Kind::noName) << QString();
    }
    void savingFailsWhereTheFileCannotBeWritten()
    {
        QFETCH(QString, folder);
        QFETCH(QString, name);
        QFETCH(int, kind);
        QFETCH(QString, where);
        try {
            awaitTask(saveToFolder("pdf", folder, name));
            QFAIL("saved where it cannot be");
        } catch (const SaveError &e) {
            // The kind travels as an int, which QTest can store in a column without a declared
            // metatype.
            QCOMPARE(int(e.kind()), kind);
            QCOMPARE(QDir::fromNativeSeparators(e.path()), where);
        } catch (const std::exception &e) {
            QFAIL(e.what());
        }
        // Asks for a regular file rather than for mere existence: "taken.pdf" is still there as a
        // folder, and an empty name leads to the folder itself.
        if (!folder.isEmpty() && QFileInfo(folder).isDir())
            QVERIFY(!QFileInfo(QDir(folder).filePath(name)).isFile());
    }

    void savingFailsInAFolderThatIsNotWritable()
    {
        // The superuser may write despite the permissions, so the save would succeed and the test
        // would prove nothing.
        if (geteuid() == 0)
            QSKIP("permissions do not bind the superuser");
        const QString folder = m_dir.filePath(QStringLiteral("read-only"));
        QVERIFY(QDir().mkpath(folder));
        // The folder can be listed and entered but takes no new files.
        QVERIFY(QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner));
        // Holds the outcome until the permissions are restored, as a failing check inside the try
        // block would return too early. It stays empty if the save succeeds or throws something
        // else, and the comparison then fails.
        std::optional<SaveError::Kind> kind;
        try {
            awaitTask(saveToFolder("pdf", folder, QStringLiteral("a.pdf")));
        } catch (const SaveError &e) {
            kind = e.kind();
        } catch (const std::exception &) {
        }
        QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QCOMPARE(kind, std::optional<SaveError::Kind>(SaveError::Kind::folderNotWritable));
        QVERIFY(QDir(folder).isEmpty());
    }
};

QTEST_MAIN(TestPdfFiles)
#include "tst_pdf_files.moc"
