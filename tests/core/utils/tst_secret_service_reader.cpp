// The keyring's direct read (secret_service_reader.h) against a scripted Secret Service: a virtual
// D-Bus object owning the service's name on a private bus this test starts (a dbus-daemon of its
// own, with no services to start), speaking the encrypted session right or wrong in one chosen way
// per case. The process's session bus address points at that bus before anything connects to a
// bus, so nothing here reaches another one (nor fights a running keyring for the name).

#include "core/utils/app_exception.h"
#include "core/utils/secret_service_reader.h"
#include "core/utils/secure_storage_helper.h"
#include "support/await_task.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <QFile>
#include <QMutex>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QtTest>

#include <fcntl.h>
#include <gcrypt.h>
#include <signal.h>
#include <string.h>
#include <sys/mman.h>
#include <unistd.h>

#include <array>

using namespace std::chrono_literals;
using Outcome = SecretServiceReading::Outcome;

namespace {

// The 1024-bit MODP group of RFC 2409 (section 6.2), generator 2: the session algorithm's group.
constexpr char kPrimeHex[] =
    "FFFFFFFFFFFFFFFFC90FDAA22168C234C4C6628B80DC1CD129024E088A67CC74020BBEA63B139B22514A08798E3404DD"
    "EF9519B3CD3A431B302B0A6DF25F14374FE1356D6D51C245E485B576625E7EC6F44C42E9A637ED6B0BFF5CB6F406B7ED"
    "EE386BFB5A899FA5AE9F24117C4B1FE649286651ECE65381FFFFFFFFFFFFFFFF";
const QString kAlgorithm = QStringLiteral("dh-ietf1024-sha256-aes128-cbc-pkcs7");
const QString kServiceName = QStringLiteral("org.freedesktop.secrets");
const QString kBasePath = QStringLiteral("/org/freedesktop/secrets");
// search() matches entries by this value under the attribute "server" and by the key below under
// "user". A search for another pair gets two empty lists, the same answer as for a store with no
// entry.
const QString kService = QStringLiteral("vortelan-scripted");
const QString kKey = QStringLiteral("secure_token");

// Outcomes are compared as words, so that a failed comparison prints "timed out" and not a bare
// number.
QString outcomeName(Outcome outcome)
{
    switch (outcome) {
    case Outcome::found:
        return QStringLiteral("found");
    case Outcome::absent:
        return QStringLiteral("absent");
    case Outcome::timedOut:
        return QStringLiteral("timed out");
    case Outcome::undecided:
        return QStringLiteral("undecided");
    }
    return {};
}

// One stored entry. Its place in Script::entries fixes its object path through itemPath(), and its
// value is Script::secret, which the entries share.
struct Entry
{
    QString type = QStringLiteral("plaintext");  // the keychain library's "type" attribute
    bool locked = false;
};

// How the service answers, right unless a field says otherwise.
struct Script
{
    // 0, 1, p - 1 and p leave a shared secret that can be foretold whatever the private exponent x
    // is: 0^x is 0, 1^x is 1, (p - 1)^x is 1 or p - 1, and p counts as 0. The huge key is 4 MiB
    // where a member of the group needs at most 128 bytes, and notBytes sends a string in place of
    // a byte array.
    enum class PublicKey { right, zero, one, primeLessOne, prime, huge, notBytes };
    PublicKey publicKey = PublicKey::right;
    bool leadingZeroFirst = false;  // the first session's shared secret starts with a zero byte
    bool badPadding = false;        // the last byte names 17 bytes of padding
    // AES in CBC mode needs an IV of 16 bytes. The service encrypts with a full one and sends the
    // first ivBytes of it, so 8 gives a reply with half the IV.
    int ivBytes = 16;
    QString contentType = QStringLiteral("text/plain");
    // Holds a method name. SearchItems, OpenSession and GetSecret compare it with their own name
    // and then send a reply whose D-Bus signature differs from the proper one.
    QString wrongSignature;         // this member's reply comes in another form
    QString errorName;              // SearchItems is answered with this error
    // The answer is worked out at once and just its sending is put off, so a session opened by a
    // slow call is counted before its reply leaves.
    QStringList slow;               // these members are answered `delayMs` late
    int delayMs = 0;
    bool slowForTheFirstCallerOnly = false;  // the first to search: a direct read
    QList<Entry> entries;
    QByteArray secret;              // each entry's value
    bool hiddenTail = false;        // the value goes on after a NUL, with bytes made up here
};

Script textEntry(const QByteArray &secret)
{
    Script script;
    script.entries = {Entry{}};
    script.secret = secret;
    return script;
}

// An item's secret as the service sends it; and the same without its value (a wrong form).
struct Secret
{
    QDBusObjectPath session;
    QByteArray parameters;
    QByteArray value;
    QString contentType;
};

// Leaves out the parameters, which carry the IV, so the signature is (oays) where the proper form
// is (oayays).
struct ShortSecret
{
    QDBusObjectPath session;
    QByteArray value;
    QString contentType;
};

// The order of the fields is the wire format: session path, IV, encrypted value, content type. The
// structure brackets make one D-Bus structure of them instead of four loose values.
QDBusArgument &operator<<(QDBusArgument &to, const Secret &secret)
{
    to.beginStructure();
    to << secret.session << secret.parameters << secret.value << secret.contentType;
    to.endStructure();
    return to;
}

const QDBusArgument &operator>>(const QDBusArgument &from, Secret &secret)
{
    from.beginStructure();
    from >> secret.session >> secret.parameters >> secret.value >> secret.contentType;
    from.endStructure();
    return from;
}

QDBusArgument &operator<<(QDBusArgument &to, const ShortSecret &secret)
{
    to.beginStructure();
    to << secret.session << secret.value << secret.contentType;
    to.endStructure();
    return to;
}

const QDBusArgument &operator>>(const QDBusArgument &from, ShortSecret &secret)
{
    from.beginStructure();
    from >> secret.session >> secret.value >> secret.contentType;
    from.endStructure();
    return from;
}

using Secrets = QMap<QDBusObjectPath, Secret>;

} // namespace

// Q_DECLARE_METATYPE has to stand at global scope, which is why the anonymous namespace closes
// before these lines and opens again after them. The alias Secrets is needed too: the comma in the
// full map type would split the macro's argument.
Q_DECLARE_METATYPE(Secret)
Q_DECLARE_METATYPE(ShortSecret)
Q_DECLARE_METATYPE(Secrets)
Q_DECLARE_METATYPE(Script)

namespace {

// Owns one libgcrypt number and releases it at the end of the scope, also on an early return.
// Copying is forbidden because two owners would release the same number twice.
struct Mpi
{
    gcry_mpi_t value = nullptr;
    explicit Mpi(gcry_mpi_t v) : value(v) {}
    Mpi(const Mpi &) = delete;
    Mpi &operator=(const Mpi &) = delete;
    ~Mpi() { gcry_mpi_release(value); }
};

// Gives the number as unsigned big-endian bytes without leading zeros, so 1 becomes the single
// byte 01. libgcrypt allocates the buffer, so it goes back through gcry_free once its content has
// been copied. A failure gives an empty array.
QByteArray bytesOf(gcry_mpi_t value)
{
    unsigned char *buffer = nullptr;
    size_t length = 0;
    if (gcry_mpi_aprint(GCRYMPI_FMT_USG, &buffer, &length, value) != 0)
        return {};
    QByteArray bytes(reinterpret_cast<const char *>(buffer), qsizetype(length));
    gcry_free(buffer);
    return bytes;
}

bool hmac(const unsigned char *key, size_t keyLength, const unsigned char *data, size_t length, unsigned char *out)
{
    gcry_md_hd_t md = nullptr;
    if (gcry_md_open(&md, GCRY_MD_SHA256, GCRY_MD_FLAG_HMAC | GCRY_MD_FLAG_SECURE) != 0)
        return false;
    const bool keyed = gcry_md_setkey(md, key, keyLength) == 0;
    if (keyed) {
        gcry_md_write(md, data, length);
        // The digest belongs to the handle, so it is copied out before the handle is closed. The
        // caller's out must have room for its 32 bytes and stays untouched when the function
        // returns false.
        memcpy(out, gcry_md_read(md, GCRY_MD_SHA256), 32);
    }
    gcry_md_close(md);
    return keyed;
}

// Something of the read's own that must not outlive it in memory, kept here only masked.
struct Needle
{
    QByteArray masked;
    QByteArray mask;

    // Stores the data XORed with a fresh random mask, and the mask beside it. Neither array alone
    // contains the bytes, so a search of memory does not hit the copy kept for the search itself.
    // The mask is drawn in 32-bit words: 112 bytes take 28 of them.
    void set(const unsigned char *data, size_t length)
    {
        mask = QByteArray(qsizetype(length), '\0');
        QRandomGenerator::global()->fillRange(reinterpret_cast<quint32 *>(mask.data()), mask.size() / 4);
        masked = QByteArray(qsizetype(length), '\0');
        for (size_t i = 0; i < length; ++i)
            masked[qsizetype(i)] = char(data[i] ^ static_cast<unsigned char>(mask[qsizetype(i)]));
    }
};

// Whether the needle's bytes are anywhere in this process's writable memory (freed memory
// included: the sanitiser keeps it unreused for a while), other than where it is unmasked to look.
bool inMemory(const Needle &needle)
{
    // A needle under 16 bytes, an unset one included, is answered with false without a search. A
    // false result therefore tells something about memory just when the needle is known to be set.
    const size_t length = size_t(needle.masked.size());
    if (length < 16)
        return false;
    constexpr size_t kChunk = 1 << 20;
    const size_t pageSize = size_t(sysconf(_SC_PAGESIZE));
    const size_t needleSpace = (length + pageSize - 1) / pageSize * pageSize;
    // Both buffers are mappings of their own and not heap blocks, so their address ranges are
    // known exactly and no unmasked byte lands in a heap block that is later freed.
    auto *plain = static_cast<unsigned char *>(
        mmap(nullptr, needleSpace, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
    auto *chunk = static_cast<unsigned char *>(
        mmap(nullptr, kChunk + length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
    if (plain == MAP_FAILED || chunk == MAP_FAILED)
        qFatal("no memory to look with");
    for (size_t i = 0; i < length; ++i)
        plain[i] = static_cast<unsigned char>(needle.masked[qsizetype(i)] ^ needle.mask[qsizetype(i)]);
    // The scan passes over its own two buffers as well, and the needle is there by design: in
    // plain as the pattern, in chunk as a copy of whatever was last read. Hits at those addresses
    // do not count.
    const auto mine = [&](quintptr at) {
        const auto p = quintptr(plain);
        const auto c = quintptr(chunk);
        return (at >= p && at < p + needleSpace) || (at >= c && at < c + kChunk + length);
    };
    bool found = false;
    // Reading through /proc/self/mem makes an unreadable page a failed pread, where following a
    // pointer to it would crash the test.
    const int memory = open("/proc/self/mem", O_RDONLY);
    QFile maps(QStringLiteral("/proc/self/maps"));
    if (memory >= 0 && maps.open(QIODevice::ReadOnly)) {
        const QList<QByteArray> lines = maps.readAll().split('\n');
        for (const QByteArray &line : lines) {
            // A line of the map starts with the address range and the permissions, such as
            // "1000-3000 rw-p": two hexadecimal numbers, the second one past the end. Regions that
            // are not both readable and writable are skipped.
            const QList<QByteArray> fields = line.simplified().split(' ');
            if (fields.size() < 2 || !fields.at(1).startsWith("rw"))
                continue;
            const QList<QByteArray> range = fields.at(0).split('-');
            if (range.size() != 2)
                continue;
            const quintptr start = range.at(0).toULongLong(nullptr, 16);
            const quintptr end = range.at(1).toULongLong(nullptr, 16);
            if (end <= start || end - start > (quintptr(1) << 30))  // the sanitiser's shadow
                continue;
            for (quintptr at = start; at < end && !found; at += kChunk) {
                // Windows advance by kChunk but read length - 1 bytes more, so a needle across a
                // boundary is whole in one of them. With 32 bytes, a needle that starts at offset
                // 1048575 ends at 1048606, the last of the 1048607 bytes read.
                const size_t wanted = size_t(std::min<quintptr>(kChunk + length - 1, end - at));
                const ssize_t got = pread(memory, chunk, wanted, off_t(at));
                // Compared as signed numbers, the -1 of a failed read counts as too short, and so
                // does a remainder that cannot hold the needle.
                if (got < ssize_t(length))
                    continue;
                for (unsigned char *hit = chunk; !found;) {
                    hit = static_cast<unsigned char *>(memmem(hit, size_t(got) - size_t(hit - chunk), plain, length));
                    if (!hit)
                        break;
                    // A hit in the scan's own buffers does not end the search: it goes on one byte
                    // further, until fewer than length bytes are left in the window.
                    found = !mine(at + quintptr(hit - chunk));
                    ++hit;
                    if (size_t(hit - chunk) + length > size_t(got))
                        break;
                }
            }
            if (found)
                break;
        }
    }
    if (memory >= 0)
        close(memory);
    explicit_bzero(plain, needleSpace);
    explicit_bzero(chunk, kChunk + length);
    munmap(plain, needleSpace);
    munmap(chunk, kChunk + length);
    return found;
}

// The Secret Service as a script says: the service, its items and sessions, on the bus it is given.
// Answers on its own thread; the test reads its counts on the test's.
class ScriptedSecretService : public QDBusVirtualObject
{
public:
    void setScript(const Script &script)
    {
        // Counts, searchers, session keys and needles are reset together with the script under one
        // lock, so a call on the service's thread sees either the old state or the new. A session
        // that a reader still holds from before no longer has a key here.
        QMutexLocker locker(&m_mutex);
        m_script = script;
        m_sessionsOpened = 0;
        m_sessionKeys.clear();
        m_searchers.clear();
        m_shared = Needle{};
        m_intermediateKey = Needle{};
        m_tail = Needle{};
        if (script.hiddenTail) {
            std::array<unsigned char, 32> tail{};
            QRandomGenerator::global()->fillRange(reinterpret_cast<quint32 *>(tail.data()), tail.size() / 4);
            m_tail.set(tail.data(), tail.size());
            explicit_bzero(tail.data(), tail.size());
        }
    }

    int sessionsOpened() const
    {
        QMutexLocker locker(&m_mutex);
        return m_sessionsOpened;
    }

    QStringList searchers() const
    {
        QMutexLocker locker(&m_mutex);
        return m_searchers;
    }

    Needle shared() const
    {
        QMutexLocker locker(&m_mutex);
        return m_shared;
    }

    Needle intermediateKey() const
    {
        QMutexLocker locker(&m_mutex);
        return m_intermediateKey;
    }

    Needle tail() const
    {
        QMutexLocker locker(&m_mutex);
        return m_tail;
    }

    // Sends `count` signals of `bytes` each to the first to search, as another program can.
    void flood(int count, int bytes)
    {
        // The lock covers just the copying of the name and is released before the sending, which
        // ends in a blocking call of up to two minutes. A read has to come first, as the target is
        // the first name that searched.
        QString target;
        {
            QMutexLocker locker(&m_mutex);
            target = m_searchers.value(0);
        }
        const QByteArray noise(bytes, 'n');
        for (int i = 0; i < count; ++i) {
            QDBusMessage signal = QDBusMessage::createTargetedSignal(target, QStringLiteral("/noise"),
                                                                     QStringLiteral("org.example.Noise"),
                                                                     QStringLiteral("Noise"));
            signal << noise;
            m_bus.send(signal);
        }
        // answered once the bus has taken them all: the reader's next reply comes after them
        m_bus.call(QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.DBus"),
                                                  QStringLiteral("/org/freedesktop/DBus"),
                                                  QStringLiteral("org.freedesktop.DBus"), QStringLiteral("GetId")),
                   QDBus::Block, 120000);
    }

    void setBus(const QDBusConnection &bus) { m_bus = bus; }

    QString introspect(const QString &) const override { return {}; }

    bool handleMessage(const QDBusMessage &message, const QDBusConnection &) override
    {
        // The lock is held for the whole call and the mutex is not recursive, so answer() and the
        // helpers it calls must not lock it again.
        QMutexLocker locker(&m_mutex);
        const QString sender = message.service();
        const QDBusMessage reply = answer(message);
        // The work is done even when the caller wants no reply, as a closed session must be
        // forgotten either way. Returning true tells Qt that the message was handled.
        if (!message.isReplyRequired())
            return true;
        // The name is noted before slowness is decided, so that the very first search already
        // counts as the first caller's.
        if (message.member() == QLatin1String("SearchItems") && !m_searchers.contains(sender))
            m_searchers << sender;
        const bool slow = m_script.slow.contains(message.member())
                          && (!m_script.slowForTheFirstCallerOnly || sender == m_searchers.value(0));
        // The timer keeps copies of the connection and the reply and runs on this object's thread,
        // so other calls are answered while it waits. With this object as its context, a reply
        // still pending at deletion is dropped.
        if (slow)
            QTimer::singleShot(m_script.delayMs, this, [bus = m_bus, reply] { bus.send(reply); });
        else
            m_bus.send(reply);
        return true;
    }

private:
    QDBusMessage answer(const QDBusMessage &message)
    {
        const QString interface = message.interface();
        const QString member = message.member();
        const QList<QVariant> arguments = message.arguments();
        if (interface == QLatin1String("org.freedesktop.Secret.Service") && member == QLatin1String("SearchItems")
            && arguments.size() == 1)
            return search(message, qdbus_cast<QMap<QString, QString>>(arguments.at(0)));
        if (interface == QLatin1String("org.freedesktop.Secret.Service") && member == QLatin1String("OpenSession")
            && arguments.size() == 2)
            return openSession(message, arguments.at(0).toString(), arguments.at(1).value<QDBusVariant>().variant());
        if (interface == QLatin1String("org.freedesktop.Secret.Service") && member == QLatin1String("GetSecrets")
            && arguments.size() == 2) {
            const auto items = qdbus_cast<QList<QDBusObjectPath>>(arguments.at(0));
            const auto session = arguments.at(1).value<QDBusObjectPath>();
            Secrets secrets;
            for (const QDBusObjectPath &item : items) {
                if (const std::optional<Secret> secret = secretOf(item.path(), session))
                    secrets.insert(item, *secret);
            }
            return message.createReply(QVariant::fromValue(secrets));
        }
        if (interface == QLatin1String("org.freedesktop.Secret.Service") && member == QLatin1String("Unlock")
            && arguments.size() == 1)
            return message.createReply({arguments.at(0), QVariant::fromValue(QDBusObjectPath(QStringLiteral("/")))});
        if (interface == QLatin1String("org.freedesktop.Secret.Item") && member == QLatin1String("GetSecret")
            && arguments.size() == 1) {
            const std::optional<Secret> secret = secretOf(message.path(), arguments.at(0).value<QDBusObjectPath>());
            if (!secret)
                return message.createErrorReply(QStringLiteral("org.freedesktop.Secret.Error.NoSession"),
                                                QStringLiteral("no such session"));
            if (m_script.wrongSignature == member)
                return message.createReply(
                    QVariant::fromValue(ShortSecret{secret->session, secret->value, secret->contentType}));
            return message.createReply(QVariant::fromValue(*secret));
        }
        if (interface == QLatin1String("org.freedesktop.Secret.Session") && member == QLatin1String("Close")) {
            m_sessionKeys.remove(message.path());
            return message.createReply();
        }
        if (interface == QLatin1String("org.freedesktop.DBus.Properties") && member == QLatin1String("GetAll"))
            return message.createReply(QVariant::fromValue(QVariantMap()));
        return message.createErrorReply(QDBusError::UnknownMethod, QStringLiteral("not scripted: ") + member);
    }

    QString itemPath(int index) const { return kBasePath + QStringLiteral("/collection/login/%1").arg(index + 1); }

    QDBusMessage search(const QDBusMessage &message, const QMap<QString, QString> &attributes)
    {
        if (!m_script.errorName.isEmpty())
            return message.createErrorReply(m_script.errorName, QStringLiteral("scripted"));
        QList<QDBusObjectPath> unlocked, locked;
        if (attributes.value(QStringLiteral("user")) == kKey && attributes.value(QStringLiteral("server")) == kService) {
            for (int i = 0; i < m_script.entries.size(); ++i) {
                const Entry &entry = m_script.entries.at(i);
                // The type narrows the search when the caller gives one; without it a base64 entry
                // is returned beside a plaintext one.
                if (attributes.contains(QStringLiteral("type")) && attributes.value(QStringLiteral("type")) != entry.type)
                    continue;
                (entry.locked ? locked : unlocked) << QDBusObjectPath(itemPath(i));
            }
        }
        if (m_script.wrongSignature == message.member())
            return message.createReply(QVariant::fromValue(unlocked));
        return message.createReply({QVariant::fromValue(unlocked), QVariant::fromValue(locked)});
    }

    QDBusMessage openSession(const QDBusMessage &message, const QString &algorithm, const QVariant &input)
    {
        // Counted before the request is checked, so a refused one counts too. The number also
        // names the session: the first is /session/1 below the base path.
        ++m_sessionsOpened;
        const QDBusObjectPath path(kBasePath + QStringLiteral("/session/%1").arg(m_sessionsOpened));
        if (algorithm != kAlgorithm || input.metaType() != QMetaType::fromType<QByteArray>())
            return message.createErrorReply(QStringLiteral("org.freedesktop.DBus.Error.NotSupported"), algorithm);
        gcry_mpi_t scanned = nullptr;
        gcry_mpi_scan(&scanned, GCRYMPI_FMT_HEX, kPrimeHex, 0, nullptr);
        const Mpi prime(scanned);
        QVariant output;
        // agree() alone stores a session key. With another public key the reply still looks like
        // an opened session, but a later request for a secret on it finds no key.
        switch (m_script.publicKey) {
        case Script::PublicKey::right:
            output = agree(input.toByteArray(), prime.value, path.path(),
                           m_script.leadingZeroFirst && m_sessionsOpened == 1);
            break;
        case Script::PublicKey::zero:
            output = QByteArray(1, '\0');
            break;
        case Script::PublicKey::one:
            output = QByteArray(1, '\x01');
            break;
        case Script::PublicKey::primeLessOne: {
            const Mpi less(gcry_mpi_new(1024));
            gcry_mpi_sub_ui(less.value, prime.value, 1);
            output = bytesOf(less.value);
            break;
        }
        case Script::PublicKey::prime:
            output = bytesOf(prime.value);
            break;
        case Script::PublicKey::huge:
            output = QByteArray(4 << 20, '\x5a');
            break;
        case Script::PublicKey::notBytes:
            output = QStringLiteral("2");
            break;
        }
        if (m_script.wrongSignature == message.member())
            return message.createReply({QVariant::fromValue(QDBusVariant(output)), path.path()});
        return message.createReply({QVariant::fromValue(QDBusVariant(output)), QVariant::fromValue(path)});
    }

    // The service's half of the key exchange: its public key; the session's key kept under `path`.
    // A pair is drawn until the shared secret starts with a zero byte, or does not.
    QByteArray agree(const QByteArray &theirs, gcry_mpi_t prime, const QString &path, bool leadingZero)
    {
        // Diffie-Hellman from the service's side. With the private exponent x, the public key is
        // 2^x mod p and the shared secret is the peer's key to the power x mod p; the reader
        // arrives at the same number from its own exponent. An empty array comes back if the
        // peer's key cannot be read or no draw fits.
        gcry_mpi_t scanned = nullptr;
        if (gcry_mpi_scan(&scanned, GCRYMPI_FMT_USG, theirs.constData(), size_t(theirs.size()), nullptr) != 0)
            return {};
        const Mpi peer(scanned);
        const Mpi generator(gcry_mpi_set_ui(nullptr, 2));
        for (int attempt = 0; attempt < 10000; ++attempt) {
            const Mpi exponent(gcry_mpi_snew(256));
            gcry_mpi_randomize(exponent.value, 256, GCRY_STRONG_RANDOM);
            const Mpi shared(gcry_mpi_snew(1024));
            gcry_mpi_powm(shared.value, peer.value, exponent.value, prime);
            // A full secret is 128 bytes or 1024 bits. At 1016 bits or fewer the top byte is zero,
            // which happens in about one draw of 256, so 10000 attempts are ample for either wish.
            if ((gcry_mpi_get_nbits(shared.value) <= 1016) != leadingZero)
                continue;
            const Mpi mine(gcry_mpi_new(1024));
            gcry_mpi_powm(mine.value, generator.value, exponent.value, prime);
            std::array<unsigned char, 128> secret{};
            size_t length = 0;
            gcry_mpi_print(GCRYMPI_FMT_USG, secret.data(), secret.size(), &length, shared.value);
            std::array<unsigned char, 32> salt{};
            std::array<unsigned char, 32> prk{};
            std::array<unsigned char, 32> okm{};
            const unsigned char info = 0x01;
            // The extract and expand steps of HKDF with SHA-256: the first HMAC turns the secret
            // into prk, the second turns prk into 32 bytes, of which the first 16 become the
            // AES-128 key. The lone byte 01 is the block counter.
            hmac(salt.data(), salt.size(), secret.data(), length, prk.data());
            hmac(prk.data(), prk.size(), &info, 1, okm.data());
            m_sessionKeys.insert(path, QByteArray(reinterpret_cast<const char *>(okm.data()), 16));
            // past its first bytes, where the sanitiser keeps its own notes in a freed block
            m_shared.set(secret.data() + 16, length - 16);
            m_intermediateKey.set(prk.data(), prk.size());
            // The service lives in the same process as the reader, so a copy left here would be
            // found by inMemory() and blamed on the reader.
            explicit_bzero(secret.data(), secret.size());
            explicit_bzero(prk.data(), prk.size());
            explicit_bzero(okm.data(), okm.size());
            return bytesOf(mine.value);
        }
        return {};
    }

    // The item's value, encrypted for the session as the script says.
    std::optional<Secret> secretOf(const QString &item, const QDBusObjectPath &session)
    {
        const QByteArray key = m_sessionKeys.value(session.path());
        bool known = false;
        for (int i = 0; i < m_script.entries.size(); ++i)
            known = known || itemPath(i) == item;
        if (key.size() != 16 || !known)
            return std::nullopt;
        // The padding fills the last block and states its own length: "tok-123" has 7 bytes and
        // gets 9 bytes of value 9. Text that already fills its blocks gets 16 more. With a tail,
        // "visible" comes to 7 + 1 + 32 = 40 bytes and gets 8.
        const qsizetype tail = m_tail.masked.size();
        const qsizetype text = m_script.secret.size() + (tail > 0 ? 1 + tail : 0);
        const int padding = 16 - int(text % 16);
        QByteArray plain;
        plain.reserve(text + padding);  // filled in place, encrypted in place: no copy left behind
        plain.append(m_script.secret);
        if (tail > 0) {
            plain.append('\0');
            for (qsizetype i = 0; i < tail; ++i)
                plain.append(char(m_tail.masked.at(i) ^ m_tail.mask.at(i)));
        }
        plain.append(QByteArray(padding, char(padding)));
        // 17 is more than a block, so no valid padding can end in it.
        if (m_script.badPadding)
            plain[plain.size() - 1] = char(17);
        QByteArray iv(16, '\0');
        QRandomGenerator::global()->fillRange(reinterpret_cast<quint32 *>(iv.data()), 4);
        gcry_cipher_hd_t cipher = nullptr;
        gcry_cipher_open(&cipher, GCRY_CIPHER_AES128, GCRY_CIPHER_MODE_CBC, GCRY_CIPHER_SECURE);
        gcry_cipher_setkey(cipher, key.constData(), 16);
        gcry_cipher_setiv(cipher, iv.constData(), 16);
        // With no input buffer the data is encrypted where it lies, so the plain text is
        // overwritten by the cipher text.
        gcry_cipher_encrypt(cipher, plain.data(), size_t(plain.size()), nullptr, 0);
        gcry_cipher_close(cipher);
        return Secret{session, iv.left(m_script.ivBytes), plain, m_script.contentType};
    }

    mutable QMutex m_mutex;
    QDBusConnection m_bus{QString()};
    Script m_script;
    int m_sessionsOpened = 0;
    QHash<QString, QByteArray> m_sessionKeys;
    QStringList m_searchers;  // the unique names that searched, the first first
    Needle m_shared;
    Needle m_intermediateKey;
    Needle m_tail;
};

// A session bus of the test's own: no services to start (a call to the service's name while
// nothing owns it must not start a real keyring here), limits high enough for a flood.
constexpr char kBusConfiguration[] =
    "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
    " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
    "<busconfig>\n"
    "  <type>session</type>\n"
    "  <listen>unix:dir=%1</listen>\n"
    "  <auth>EXTERNAL</auth>\n"
    "  <policy context=\"default\">\n"
    "    <allow send_destination=\"*\" eavesdrop=\"true\"/>\n"
    "    <allow eavesdrop=\"true\"/>\n"
    "    <allow own=\"*\"/>\n"
    "  </policy>\n"
    "  <limit name=\"max_incoming_bytes\">1000000000</limit>\n"
    "  <limit name=\"max_outgoing_bytes\">1000000000</limit>\n"
    "  <limit name=\"max_message_size\">1000000000</limit>\n"
    "</busconfig>\n";

const QString kConnectionName = QStringLiteral("scripted-secret-service");

} // namespace

class TestSecretServiceReader : public QObject
{
    Q_OBJECT

    QTemporaryDir m_directory;
    QProcess m_daemon;
    QThread m_thread;
    ScriptedSecretService *m_service = nullptr;

public:
    // After the tests: the keychain library's bus connection ends the process when its bus goes,
    // so that goes last of all.
    void stopBus()
    {
        forgetSecretServiceConnectionForTesting();
        if (m_service) {
            QDBusConnection(kConnectionName).unregisterService(kServiceName);
            QDBusConnection(kConnectionName).unregisterObject(kBasePath, QDBusConnection::UnregisterTree);
            QDBusConnection::disconnectFromBus(kConnectionName);
        }
        // The service object lives in this thread, so the event loop must have ended before the
        // object is deleted from here; replies still waiting on a timer go with it.
        m_thread.quit();
        m_thread.wait();
        delete m_service;
        m_service = nullptr;
        if (m_daemon.state() != QProcess::NotRunning) {
            m_daemon.terminate();
            if (!m_daemon.waitForFinished(10000))
                m_daemon.kill();
            m_daemon.waitForFinished(10000);
        }
    }

private Q_SLOTS:
    void initTestCase()
    {
        qDBusRegisterMetaType<Secret>();
        qDBusRegisterMetaType<ShortSecret>();
        qDBusRegisterMetaType<Secrets>();
        QVERIFY(m_directory.isValid());
        QFile configuration(m_directory.filePath(QStringLiteral("bus.conf")));
        QVERIFY(configuration.open(QIODevice::WriteOnly));
        configuration.write(QString::fromLatin1(kBusConfiguration).arg(m_directory.path()).toUtf8());
        configuration.close();
        // --nofork keeps the daemon the direct child that QProcess can end, and --print-address=1
        // writes the address it listens on to standard output.
        m_daemon.start(QStringLiteral("dbus-daemon"), {QStringLiteral("--nofork"), QStringLiteral("--print-address=1"),
                                                       QStringLiteral("--config-file=") + configuration.fileName()});
        QVERIFY2(m_daemon.waitForStarted(10000), "dbus-daemon did not start");
        QByteArray address;
        // The address can arrive in pieces, so reading goes on to the end of the line, or until
        // ten seconds pass with no output.
        while (!address.contains('\n') && m_daemon.waitForReadyRead(10000))
            address += m_daemon.readAllStandardOutput();
        address = address.trimmed();
        QVERIFY2(!address.isEmpty(), "dbus-daemon printed no address");
        // every bus connection of this process from now on, the reader's included
        qputenv("DBUS_SESSION_BUS_ADDRESS", address);
        QDBusConnection bus = QDBusConnection::connectToBus(QString::fromUtf8(address), kConnectionName);
        QVERIFY(bus.isConnected());
        m_service = new ScriptedSecretService;
        m_service->setBus(bus);
        // SubPath hands calls on the paths below to the same object, so items and sessions need no
        // registration of their own.
        QVERIFY(bus.registerVirtualObject(kBasePath, m_service, QDBusConnection::SubPath));
        m_service->moveToThread(&m_thread);
        m_thread.start();
        // The name is claimed last: until then a call to the service finds no owner, so no caller
        // meets a service that is not ready.
        QVERIFY(bus.registerService(kServiceName));
    }

    // each case starts as a new start of the program would: no connection, no session
    void init() { forgetSecretServiceConnectionForTesting(); }

    // The reader finishes libgcrypt's set-up for the process (it is the first to use it here, as
    // at the program's start): secure memory stays on for the Secret Service client library that
    // comes later.
    void libgcryptKeepsSecureMemory()
    {
        // Holds just as long as nothing has used libgcrypt before, so this slot has to stay the
        // first test; Qt Test runs them in the order of declaration.
        QVERIFY(!gcry_control(GCRYCTL_ANY_INITIALIZATION_P));
        m_service->setScript(textEntry("tok-1"));
        QCOMPARE(outcomeName(readSecretServiceText(kService, kKey, 10s).outcome), outcomeName(Outcome::found));
        QVERIFY(gcry_control(GCRYCTL_INITIALIZATION_FINISHED_P));
        // libgcrypt falls back to ordinary memory when its secure memory is off, so an allocation
        // that succeeds proves nothing and gcry_is_secure has to be asked.
        void *secure = gcry_malloc_secure(64);
        QVERIFY(secure);
        const bool isSecure = gcry_is_secure(secure);
        gcry_free(secure);
        QVERIFY2(isSecure, "libgcrypt was set up with its secure memory off");
    }

    // Nothing of the session's secrets, nor of the value beyond its text, stays in memory.
    void keyMaterialIsWiped()
    {
        Script script = textEntry("visible");
        // The decrypted value is "visible", a NUL and 32 random bytes. The reader must return the
        // text before the NUL and still wipe what follows it.
        script.hiddenTail = true;
        m_service->setScript(script);
        const SecretServiceReading reading = readSecretServiceText(kService, kKey, 10s);
        QCOMPARE(outcomeName(reading.outcome), outcomeName(Outcome::found));
        QCOMPARE(reading.value, QStringLiteral("visible"));
        // Shows that a key exchange took place; inMemory() would answer false for an unset needle
        // and the check below would mean nothing.
        QVERIFY(!m_service->shared().masked.isEmpty());
        QStringList left;
        if (inMemory(m_service->shared()))
            left << QStringLiteral("the shared secret");
        if (inMemory(m_service->intermediateKey()))
            left << QStringLiteral("the key derivation's intermediate key");
        if (inMemory(m_service->tail()))
            left << QStringLiteral("the decrypted value beyond its text");
        QVERIFY2(left.isEmpty(), qPrintable(QStringLiteral("still in memory: ") + left.join(QStringLiteral(", "))));
    }

    void readsAnswerAsScripted_data()
    {
        QTest::addColumn<Script>("script");
        QTest::addColumn<int>("timeoutMs");
        QTest::addColumn<bool>("floodFirst");  // a first read, then 20,000 messages to the reader
        QTest::addColumn<QString>("outcome");
        QTest::addColumn<QString>("value");
        QTest::addColumn<int>("sessions");     // sessions the service opened for the read(s)

        const QString found = outcomeName(Outcome::found);
        const QString absent = outcomeName(Outcome::absent);
        const QString timedOut = outcomeName(Outcome::timedOut);
        const QString undecided = outcomeName(Outcome::undecided);
        const Script text = textEntry("tok-123");

        QTest::newRow("text entry") << text << 10000 << false << found << QStringLiteral("tok-123") << 1;
        QTest::newRow("no entry") << Script{} << 10000 << false << absent << QString() << 0;

        const std::pair<const char *, Script::PublicKey> keys[] = {
            {"public key 0", Script::PublicKey::zero},
            {"public key 1", Script::PublicKey::one},
            {"public key p - 1", Script::PublicKey::primeLessOne},
            {"public key p", Script::PublicKey::prime},
            {"public key of 4 MB", Script::PublicKey::huge},
            {"public key not bytes", Script::PublicKey::notBytes},
        };
        for (const auto &[name, key] : keys) {
            Script script = text;
            script.publicKey = key;
            QTest::newRow(name) << script << 10000 << false << undecided << QString() << 1;
        }
        {
            Script script = text;
            // The service drops the zero byte before deriving its key, where a side that keeps the
            // full 128 bytes would derive another. The reader is expected to ask for a second
            // session, for which the draw avoids the zero.
            script.leadingZeroFirst = true;
            QTest::newRow("shared secret with a leading zero: a new pair")
                << script << 10000 << false << found << QStringLiteral("tok-123") << 2;
        }
        {
            Script script = text;
            script.badPadding = true;
            QTest::newRow("bad padding") << script << 10000 << false << undecided << QString() << 1;
        }
        {
            Script script = text;
            script.ivBytes = 8;
            QTest::newRow("IV of 8 bytes") << script << 10000 << false << undecided << QString() << 1;
        }
        {
            Script script = text;
            script.contentType = QStringLiteral("application/octet-stream");
            QTest::newRow("content type not text") << script << 10000 << false << undecided << QString() << 1;
        }
        // A reply in the wrong form ends the read where it comes: SearchItems before a session is
        // asked for, the other two once the service has counted one.
        for (const auto &[member, sessions] : {std::pair{"SearchItems", 0}, {"OpenSession", 1}, {"GetSecret", 1}}) {
            Script script = text;
            script.wrongSignature = QString::fromLatin1(member);
            QTest::newRow(qPrintable(QStringLiteral("%1 reply of another signature").arg(member)))
                << script << 10000 << false << undecided << QString() << sessions;
        }
        {
            Script script = text;
            script.entries = {Entry{}, Entry{}};
            QTest::newRow("two text entries") << script << 10000 << false << undecided << QString() << 0;
        }
        {
            Script script = text;
            script.entries = {Entry{QStringLiteral("base64")}, Entry{}};
            QTest::newRow("a base64 entry beside the text entry")
                << script << 10000 << false << found << QStringLiteral("tok-123") << 1;
        }
        {
            Script script = text;
            script.entries = {Entry{QStringLiteral("plaintext"), true}};
            QTest::newRow("locked text entry") << script << 10000 << false << undecided << QString() << 0;
        }
        {
            Script script = text;
            script.entries = {Entry{QStringLiteral("base64"), true}, Entry{}};
            QTest::newRow("a locked base64 entry beside the text entry")
                << script << 10000 << false << found << QStringLiteral("tok-123") << 1;
        }
        {
            Script script = text;
            // Something is stored under the key, though not as text, so the answer is undecided
            // and not absent.
            script.entries = {Entry{QStringLiteral("base64")}};
            QTest::newRow("base64 entry only") << script << 10000 << false << undecided << QString() << 0;
        }
        {
            Script script = text;
            script.slow = QStringList{QStringLiteral("SearchItems"), QStringLiteral("OpenSession"),
                                      QStringLiteral("GetSecret")};
            script.delayMs = 200;
            QTest::newRow("slow replies within the deadline")
                << script << 10000 << false << found << QStringLiteral("tok-123") << 1;
        }
        {
            Script script = text;
            script.slow = QStringList{QStringLiteral("SearchItems")};
            script.delayMs = 5000;
            QTest::newRow("a reply past the deadline") << script << 1000 << false << timedOut << QString() << 0;
        }
        {
            // each in time alone, past the deadline together
            Script script = text;
            script.slow = QStringList{QStringLiteral("OpenSession"), QStringLiteral("GetSecret")};
            // The deadline spans the whole read: 700 + 700 = 1400 ms against 1000 ms.
            script.delayMs = 700;
            QTest::newRow("replies past the deadline together") << script << 1000 << false << timedOut << QString() << 1;
        }
        for (const char *error : {"org.freedesktop.DBus.Error.NoReply", "org.freedesktop.DBus.Error.Timeout",
                                  "org.freedesktop.DBus.Error.TimedOut"}) {
            // The service sends these errors at once. Taking them for a real time-out by their
            // names would give timedOut, where undecided is expected.
            Script script = text;
            script.errorName = QString::fromLatin1(error);
            QTest::newRow(qPrintable(QStringLiteral("forged time-out %1").arg(error)))
                << script << 10000 << false << undecided << QString() << 0;
        }
        // 80 MB through the bus: a minute for the second read, which the bus daemon alone may take
        // some seconds to deliver on a loaded machine
        QTest::newRow("a flood between two reads") << text << 60000 << true << found << QStringLiteral("tok-123") << 1;
        // Between 2 KiB and 64 KiB lies a size from which a value is refused. The larger one still
        // has a count of 1, so it is turned down after a session was asked for.
        QTest::newRow("secret of 2 KiB") << textEntry(QByteArray(2048, 'k')) << 10000 << false << found
                                         << QString(2048, QLatin1Char('k')) << 1;
        QTest::newRow("secret of 64 KiB") << textEntry(QByteArray(65536, 'k')) << 10000 << false << undecided
                                          << QString() << 1;
    }

    void readsAnswerAsScripted()
    {
        QFETCH(Script, script);
        QFETCH(int, timeoutMs);
        QFETCH(bool, floodFirst);
        QFETCH(QString, outcome);
        QFETCH(QString, value);
        QFETCH(int, sessions);
        m_service->setScript(script);
        const std::chrono::milliseconds timeout(timeoutMs);
        SecretServiceReading reading = readSecretServiceText(kService, kKey, timeout);
        if (floodFirst) {
            // The first read has to succeed: it puts the reader's name in the list that flood()
            // takes its target from.
            QCOMPARE(outcomeName(reading.outcome), outcome);
            // The flood runs on the service's thread while this one waits, so the second read
            // starts with 20000 * 4096 = 81920000 bytes already sent. The session of the first
            // read is expected to serve again, as the row allows one session for both.
            QMetaObject::invokeMethod(
                m_service, [service = m_service] { service->flood(20000, 4096); }, Qt::BlockingQueuedConnection);
            reading = readSecretServiceText(kService, kKey, timeout);
        }
        QCOMPARE(outcomeName(reading.outcome), outcome);
        QCOMPARE(reading.value, value);
        QCOMPARE(m_service->sessionsOpened(), sessions);
    }

    // A direct read that timed out is asked of the keychain library once more, which answers here
    // on a connection of its own.
    void aTimedOutReadFallsBackToTheKeychainLibrary()
    {
        if (!keychainUsesSecretService())
            QSKIP("The keychain library keeps its entries elsewhere on this desktop");
        Script script = textEntry("tok-library");
        script.slow = QStringList{QStringLiteral("SearchItems")};
        // A minute is far beyond the store's three seconds, so the direct read cannot get its
        // answer in time; the library's connection has another name and is answered at once.
        script.delayMs = 60000;
        script.slowForTheFirstCallerOnly = true;
        m_service->setScript(script);
        KeychainSecureStore store(kService, 3s);
        const int directBefore = KeychainSecureStore::directReadsForTesting();
        std::optional<QString> read;
        try {
            read = awaitTask(store.read(kKey));
        } catch (const AppException &) {
            QFAIL("the read failed: the direct time-out was final");
        }
        QCOMPARE(read, std::optional<QString>(QStringLiteral("tok-library")));
        // The direct read that timed out leaves this counter as it was, and the two names that
        // searched show that a second connection took over.
        QCOMPARE(KeychainSecureStore::directReadsForTesting(), directBefore);
        QCOMPARE(m_service->searchers().size(), 2);
    }
};

int main(int argc, char **argv)
{
    // Written out in place of Qt Test's macro because stopBus() must run between the last test and
    // the return. The application object is created first and so outlives the test object with its
    // process and thread.
    QCoreApplication app(argc, argv);
    TestSecretServiceReader test;
    const int result = QTest::qExec(&test, argc, argv);
    // A connection that ends the process when its bus goes can do so by raising SIGTERM, as GLib's
    // does; with the signal ignored from here on, the process lives to return the tests' result.
    signal(SIGTERM, SIG_IGN);
    test.stopBus();
    return result;
}

#include "tst_secret_service_reader.moc"
