#include "core/utils/secret_service_reader.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QList>
#include <QRandomGenerator>
#include <QStringDecoder>

#include <dbus/dbus.h>
#include <dlfcn.h>
#include <gcrypt.h>
#include <string.h>

#include <algorithm>
#include <array>
#include <climits>
#include <memory>
#include <optional>
#include <qt6keychain/keychain.h>
#include <utility>

namespace {

constexpr char kBusName[] = "org.freedesktop.secrets";
constexpr char kServicePath[] = "/org/freedesktop/secrets";
constexpr char kServiceInterface[] = "org.freedesktop.Secret.Service";
constexpr char kItemInterface[] = "org.freedesktop.Secret.Item";
constexpr char kSessionInterface[] = "org.freedesktop.Secret.Session";
// The encrypted transfer the Secret Service client library asks for.
constexpr char kAlgorithm[] = "dh-ietf1024-sha256-aes128-cbc-pkcs7";

// The 1024-bit MODP group of RFC 2409 (section 6.2), generator 2.
constexpr char kPrimeHex[] =
    "FFFFFFFFFFFFFFFFC90FDAA22168C234C4C6628B80DC1CD129024E088A67CC74020BBEA63B139B22514A08798E3404DD"
    "EF9519B3CD3A431B302B0A6DF25F14374FE1356D6D51C245E485B576625E7EC6F44C42E9A637ED6B0BFF5CB6F406B7ED"
    "EE386BFB5A899FA5AE9F24117C4B1FE649286651ECE65381FFFFFFFFFFFFFFFF";
constexpr int kPrimeBits = 1024;
constexpr int kPrimeBytes = kPrimeBits / 8;
constexpr int kExponentBits = 256;
// The longest encrypted secret read here: a token is a few hundred bytes. Anything longer is
// refused before it is decrypted and left to the keychain library.
constexpr qsizetype kMaxSecretBytes = 4096;

// The keychain library's schema attributes: the key, the service, and how the value is kept.
using Attributes = QList<std::pair<QByteArray, QByteArray>>;

// The call was not answered in time; any other failure leaves the answer to the keychain library.
struct TimedOut
{};

bool gcryptReady()
{
    static const bool ready = [] {
        // Initialised once for the process, and the library's other users (the Secret Service
        // client library, loaded later for a write, and systemd's) leave a finished set-up as it
        // is: so it is made with secure memory on, where their keys and ours are kept and wiped.
        if (gcry_control(GCRYCTL_INITIALIZATION_FINISHED_P))
            return true;
        if (!gcry_check_version(GCRYPT_VERSION))
            return false;
        gcry_control(GCRYCTL_SUSPEND_SECMEM_WARN);
        gcry_control(GCRYCTL_INIT_SECMEM, 16384, 0);
        gcry_control(GCRYCTL_RESUME_SECMEM_WARN);
        gcry_control(GCRYCTL_INITIALIZATION_FINISHED, 0);
        return true;
    }();
    return ready;
}

struct Mpi
{
    gcry_mpi_t value = nullptr;
    explicit Mpi(gcry_mpi_t v) : value(v) {}
    Mpi(const Mpi &) = delete;
    Mpi &operator=(const Mpi &) = delete;
    ~Mpi() { gcry_mpi_release(value); }
};

QByteArray unsignedBytes(gcry_mpi_t value)
{
    unsigned char *buffer = nullptr;
    size_t length = 0;
    if (gcry_mpi_aprint(GCRYMPI_FMT_USG, &buffer, &length, value) != 0)
        return {};
    QByteArray bytes(reinterpret_cast<const char *>(buffer), qsizetype(length));
    explicit_bzero(buffer, length);
    gcry_free(buffer);
    return bytes;
}

// The secret both sides agree on, from the service's public key: nullopt for a key that is not
// one (outside 2 … p − 2, where the secret would be guessable).
std::optional<QByteArray> agreedSecret(const QByteArray &theirs, gcry_mpi_t privateKey, gcry_mpi_t prime)
{
    gcry_mpi_t scanned = nullptr;
    if (gcry_mpi_scan(&scanned, GCRYMPI_FMT_USG, theirs.constData(), size_t(theirs.size()), nullptr) != 0)
        return std::nullopt;
    const Mpi peer(scanned);
    const Mpi primeLessOne(gcry_mpi_new(kPrimeBits));
    gcry_mpi_sub_ui(primeLessOne.value, prime, 1);
    if (gcry_mpi_cmp_ui(peer.value, 1) <= 0 || gcry_mpi_cmp(peer.value, primeLessOne.value) >= 0)
        return std::nullopt;
    const Mpi shared(gcry_mpi_snew(kPrimeBits));
    gcry_mpi_powm(shared.value, peer.value, privateKey, prime);
    return unsignedBytes(shared.value);
}

constexpr size_t kSha256Bytes = 32;

// HMAC with SHA-256 into `out`, in libgcrypt's secure memory (its state is wiped when closed).
bool hmacSha256(const unsigned char *key, size_t keyLength, const void *data, size_t length, unsigned char *out)
{
    gcry_md_hd_t md = nullptr;
    if (gcry_md_open(&md, GCRY_MD_SHA256, GCRY_MD_FLAG_HMAC | GCRY_MD_FLAG_SECURE) != 0)
        return false;
    bool done = gcry_md_setkey(md, key, keyLength) == 0;
    if (done) {
        gcry_md_write(md, data, length);
        const unsigned char *digest = gcry_md_read(md, GCRY_MD_SHA256);
        done = digest != nullptr;
        if (done)
            memcpy(out, digest, kSha256Bytes);
    }
    gcry_md_close(md);
    return done;
}

// HKDF with SHA-256 (RFC 5869), no salt and no context: the session key from the shared secret;
// empty when it could not be made. The intermediate key is wiped.
QByteArray sessionKey(const QByteArray &shared)
{
    std::array<unsigned char, kSha256Bytes> salt{};
    std::array<unsigned char, kSha256Bytes> prk{};
    std::array<unsigned char, kSha256Bytes> okm{};
    const unsigned char info = 0x01;
    QByteArray key;
    if (hmacSha256(salt.data(), salt.size(), shared.constData(), size_t(shared.size()), prk.data())
        && hmacSha256(prk.data(), prk.size(), &info, 1, okm.data()))
        key = QByteArray(reinterpret_cast<const char *>(okm.data()), 16);
    explicit_bzero(prk.data(), prk.size());
    explicit_bzero(okm.data(), okm.size());
    return key;
}

// The encrypted session with the Secret Service, opened with the first secret read on this thread.
struct Session
{
    QByteArray path;
    QByteArray key;  // AES-128
};

struct MessageUnref
{
    void operator()(DBusMessage *message) const { dbus_message_unref(message); }
};
using Message = std::unique_ptr<DBusMessage, MessageUnref>;

struct PendingUnref
{
    void operator()(DBusPendingCall *pending) const { dbus_pending_call_unref(pending); }
};
using Pending = std::unique_ptr<DBusPendingCall, PendingUnref>;

// The keyring thread's own connection to the session bus and its session, made with its first
// direct read and kept for the later ones (libdbus, which Qt's D-Bus library loads already; it
// needs no application object, so the start's read can run before that is made).
struct Connection
{
    DBusConnection *bus = nullptr;
    std::optional<Session> session;
};

Connection &threadConnection()
{
    static Connection connection;  // the keyring thread's only
    return connection;
}

void forgetConnection(Connection &connection)
{
    dbus_connection_close(connection.bus);
    dbus_connection_unref(connection.bus);
    connection = Connection{};
}

Message methodCall(const char *path, const char *interface, const char *method)
{
    return Message(dbus_message_new_method_call(kBusName, path, interface, method));
}

bool appendBytes(DBusMessageIter *to, const QByteArray &bytes)
{
    DBusMessageIter array;
    const char *data = bytes.constData();
    return dbus_message_iter_open_container(to, DBUS_TYPE_ARRAY, "y", &array)
           && dbus_message_iter_append_fixed_array(&array, DBUS_TYPE_BYTE, &data, int(bytes.size()))
           && dbus_message_iter_close_container(to, &array);
}

// An array of bytes at `at`; nullopt for anything else.
std::optional<QByteArray> readBytes(DBusMessageIter *at)
{
    if (dbus_message_iter_get_arg_type(at) != DBUS_TYPE_ARRAY || dbus_message_iter_get_element_type(at) != DBUS_TYPE_BYTE)
        return std::nullopt;
    DBusMessageIter array;
    dbus_message_iter_recurse(at, &array);
    const char *data = nullptr;
    int length = 0;
    dbus_message_iter_get_fixed_array(&array, &data, &length);
    return QByteArray(data, length);
}

QByteArray readPath(DBusMessageIter *at)
{
    if (dbus_message_iter_get_arg_type(at) != DBUS_TYPE_OBJECT_PATH)
        return {};
    const char *path = nullptr;
    dbus_message_iter_get_basic(at, &path);
    return QByteArray(path);
}

QList<QByteArray> readPaths(DBusMessageIter *at)
{
    QList<QByteArray> paths;
    DBusMessageIter array;
    dbus_message_iter_recurse(at, &array);
    while (dbus_message_iter_get_arg_type(&array) == DBUS_TYPE_OBJECT_PATH) {
        paths << readPath(&array);
        dbus_message_iter_next(&array);
    }
    return paths;
}

// The unlocked and the locked items of a search.
using Found = std::pair<QList<QByteArray>, QList<QByteArray>>;

// Every message that comes to this connection other than the replies it waits for (another
// program's calls and signals to its name): dropped, never answered.
DBusHandlerResult dropMessage(DBusConnection *, DBusMessage *, void *)
{
    return DBUS_HANDLER_RESULT_HANDLED;
}

// Drops whatever else is queued on the connection (replies to calls under way go to their calls).
void dropQueued(DBusConnection *bus)
{
    while (dbus_connection_dispatch(bus) == DBUS_DISPATCH_DATA_REMAINS) {
    }
}

class Calls
{
public:
    Calls(DBusConnection *bus, std::chrono::milliseconds timeout) : m_bus(bus), m_deadline(timeout) {}

    // Sends a call without waiting for its reply (calls sent together are answered together).
    Pending send(Message message)
    {
        if (!message)
            return {};
        const qint64 left = m_deadline.remainingTime();
        DBusPendingCall *pending = nullptr;
        if (!dbus_connection_send_with_reply(m_bus, message.get(), &pending,
                                             left < 0 ? DBUS_TIMEOUT_INFINITE : int(std::clamp<qint64>(left, 1, INT_MAX))))
            return {};
        return Pending(pending);
    }

    // The reply, or nullopt when the call failed; throws TimedOut when it was not answered in time.
    Message wait(Pending pending, const char *replySignature)
    {
        if (!pending)
            return {};
        // Dispatched while it waits, not blocked on the one reply: what else comes to this
        // connection is dropped as it comes, so it neither piles up nor, past libdbus's limit on
        // what it holds unread, keeps the reply from being read.
        while (!dbus_pending_call_get_completed(pending.get())) {
            const qint64 left = m_deadline.remainingTime();
            if (left == 0) {
                dbus_pending_call_cancel(pending.get());
                throw TimedOut{};
            }
            if (!dbus_connection_read_write_dispatch(m_bus, left < 0 ? -1 : int(std::min<qint64>(left, INT_MAX))))
                break;  // disconnected: libdbus answers the call itself, or it stays unanswered
        }
        if (!dbus_pending_call_get_completed(pending.get())) {
            dbus_pending_call_cancel(pending.get());
            return {};
        }
        Message reply(dbus_pending_call_steal_reply(pending.get()));
        dropQueued();
        if (!reply)
            return {};
        if (dbus_message_get_type(reply.get()) == DBUS_MESSAGE_TYPE_ERROR) {
            // A time-out is libdbus's own (its reply comes from no sender, where every message
            // over the bus names one) or the passed deadline; an error of that name from a peer
            // is any other error.
            if ((dbus_message_get_sender(reply.get()) == nullptr
                 && dbus_message_is_error(reply.get(), DBUS_ERROR_NO_REPLY))
                || m_deadline.hasExpired())
                throw TimedOut{};
            return {};
        }
        if (dbus_message_get_type(reply.get()) != DBUS_MESSAGE_TYPE_METHOD_RETURN
            || !dbus_message_has_signature(reply.get(), replySignature))
            return {};
        return reply;
    }

    void dropQueued() { ::dropQueued(m_bus); }

    // Asks for the items matching `attributes`; `found` reads the answer.
    Pending search(const Attributes &attributes)
    {
        Message request = methodCall(kServicePath, kServiceInterface, "SearchItems");
        if (!request)
            return {};
        DBusMessageIter arguments, map;
        dbus_message_iter_init_append(request.get(), &arguments);
        if (!dbus_message_iter_open_container(&arguments, DBUS_TYPE_ARRAY, "{ss}", &map))
            return {};
        for (const auto &[name, value] : attributes) {
            DBusMessageIter entry;
            const char *n = name.constData();
            const char *v = value.constData();
            if (!dbus_message_iter_open_container(&map, DBUS_TYPE_DICT_ENTRY, nullptr, &entry)
                || !dbus_message_iter_append_basic(&entry, DBUS_TYPE_STRING, &n)
                || !dbus_message_iter_append_basic(&entry, DBUS_TYPE_STRING, &v)
                || !dbus_message_iter_close_container(&map, &entry))
                return {};
        }
        if (!dbus_message_iter_close_container(&arguments, &map))
            return {};
        return send(std::move(request));
    }

    std::optional<Found> found(Pending pending)
    {
        const Message reply = wait(std::move(pending), "aoao");
        if (!reply)
            return std::nullopt;
        DBusMessageIter out;
        dbus_message_iter_init(reply.get(), &out);
        Found result;
        result.first = readPaths(&out);
        dbus_message_iter_next(&out);
        result.second = readPaths(&out);
        return result;
    }

    // Opens an encrypted session: the key pair's public half goes out, the service's comes back.
    std::optional<Session> openSession()
    {
        if (!gcryptReady())
            return std::nullopt;
        gcry_mpi_t scanned = nullptr;
        if (gcry_mpi_scan(&scanned, GCRYMPI_FMT_HEX, kPrimeHex, 0, nullptr) != 0)
            return std::nullopt;
        const Mpi prime(scanned);
        const Mpi generator(gcry_mpi_set_ui(nullptr, 2));
        // A shared secret whose first byte is zero could be taken with or without that byte:
        // a new pair is drawn instead, which both sides read alike.
        for (int attempt = 0; attempt < 4; ++attempt) {
            // A private exponent of 256 bits, from the system's generator: far beyond the
            // strength of a 1024-bit group, and a quarter of the full exponent's work.
            std::array<quint32, kExponentBits / 32> random{};
            QRandomGenerator::system()->fillRange(random.data(), qsizetype(random.size()));
            gcry_mpi_t exponent = nullptr;
            const gcry_error_t scannedExponent =
                gcry_mpi_scan(&exponent, GCRYMPI_FMT_USG, random.data(), sizeof(random), nullptr);
            explicit_bzero(random.data(), sizeof(random));
            if (scannedExponent != 0)
                return std::nullopt;
            const Mpi privateKey(exponent);
            if (gcry_mpi_cmp_ui(privateKey.value, 1) <= 0)
                continue;
            const Mpi publicKey(gcry_mpi_new(kPrimeBits));
            gcry_mpi_powm(publicKey.value, generator.value, privateKey.value, prime.value);
            const QByteArray ours = unsignedBytes(publicKey.value);
            if (ours.isEmpty())
                return std::nullopt;
            Message request = methodCall(kServicePath, kServiceInterface, "OpenSession");
            if (!request)
                return std::nullopt;
            DBusMessageIter arguments, variant;
            dbus_message_iter_init_append(request.get(), &arguments);
            const char *algorithm = kAlgorithm;
            if (!dbus_message_iter_append_basic(&arguments, DBUS_TYPE_STRING, &algorithm)
                || !dbus_message_iter_open_container(&arguments, DBUS_TYPE_VARIANT, "ay", &variant)
                || !appendBytes(&variant, ours) || !dbus_message_iter_close_container(&arguments, &variant))
                return std::nullopt;
            const Message reply = wait(send(std::move(request)), "vo");
            if (!reply)
                return std::nullopt;
            DBusMessageIter out, inner;
            dbus_message_iter_init(reply.get(), &out);
            dbus_message_iter_recurse(&out, &inner);
            const std::optional<QByteArray> output = readBytes(&inner);
            dbus_message_iter_next(&out);
            const QByteArray path = readPath(&out);
            if (!output) {
                closeSession(path);
                return std::nullopt;
            }
            std::optional<QByteArray> secret;
            if (output)
                secret = agreedSecret(*output, privateKey.value, prime.value);
            if (!secret) {
                closeSession(path);
                return std::nullopt;
            }
            if (secret->size() != kPrimeBytes) {
                closeSession(path);
                secret->fill('\0');
                continue;
            }
            Session session{path, sessionKey(*secret)};
            secret->fill('\0');
            if (session.key.isEmpty()) {
                closeSession(path);
                return std::nullopt;
            }
            return session;
        }
        return std::nullopt;
    }

    void closeSession(const QByteArray &path)
    {
        if (path.isEmpty())
            return;
        Message request = methodCall(path.constData(), kSessionInterface, "Close");
        if (!request)
            return;
        dbus_message_set_no_reply(request.get(), TRUE);
        dbus_connection_send(m_bus, request.get(), nullptr);
        dbus_connection_flush(m_bus);
    }

    // The item's secret as text; nullopt unless it is text the keychain library would read as such.
    std::optional<QString> secretText(const QByteArray &item, const Session &session)
    {
        Message request = methodCall(item.constData(), kItemInterface, "GetSecret");
        if (!request)
            return std::nullopt;
        const char *sessionPath = session.path.constData();
        if (!dbus_message_append_args(request.get(), DBUS_TYPE_OBJECT_PATH, &sessionPath, DBUS_TYPE_INVALID))
            return std::nullopt;
        const Message reply = wait(send(std::move(request)), "(oayays)");
        if (!reply)
            return std::nullopt;
        DBusMessageIter out, secret;
        dbus_message_iter_init(reply.get(), &out);
        dbus_message_iter_recurse(&out, &secret);
        dbus_message_iter_next(&secret);  // the session
        const QByteArray parameters = readBytes(&secret).value_or(QByteArray());
        dbus_message_iter_next(&secret);
        const QByteArray value = readBytes(&secret).value_or(QByteArray());
        dbus_message_iter_next(&secret);
        const char *type = nullptr;
        dbus_message_iter_get_basic(&secret, &type);
        const QByteArray contentType(type);
        // what the client library reads as a password: text, in UTF-8, up to its first NUL
        if (contentType != "text/plain" || parameters.size() != 16 || value.isEmpty()
            || value.size() % 16 != 0 || value.size() > kMaxSecretBytes)
            return std::nullopt;
        gcry_cipher_hd_t cipher = nullptr;
        if (gcry_cipher_open(&cipher, GCRY_CIPHER_AES128, GCRY_CIPHER_MODE_CBC, 0) != 0)
            return std::nullopt;
        QByteArray plain(value.size(), '\0');
        const bool decrypted = gcry_cipher_setkey(cipher, session.key.constData(), size_t(session.key.size())) == 0
                               && gcry_cipher_setiv(cipher, parameters.constData(), size_t(parameters.size())) == 0
                               && gcry_cipher_decrypt(cipher, plain.data(), size_t(plain.size()), value.constData(),
                                                      size_t(value.size()))
                                      == 0;
        gcry_cipher_close(cipher);
        const int padding = decrypted ? int(static_cast<unsigned char>(plain.back())) : 0;
        bool padded = padding >= 1 && padding <= 16;
        for (int i = 1; padded && i <= padding; ++i)
            padded = static_cast<unsigned char>(plain.at(plain.size() - i)) == padding;
        if (!padded) {
            plain.fill('\0');
            return std::nullopt;
        }
        // the text is read from the buffer in place, which is wiped whole afterwards
        QByteArrayView shown(plain.constData(), plain.size() - padding);
        if (const qsizetype end = shown.indexOf('\0'); end >= 0)
            shown.truncate(end);
        QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        QString text = utf8.decode(shown);
        const bool valid = !utf8.hasError();
        plain.fill('\0');
        if (!valid)
            return std::nullopt;
        return text;
    }

private:
    DBusConnection *m_bus;
    QDeadlineTimer m_deadline;
};

bool isKdeSession()
{
    const QByteArray desktop = qgetenv("XDG_CURRENT_DESKTOP").toLower();
    const QByteArray session = qgetenv("DESKTOP_SESSION").toLower();
    return desktop.contains("kde") || session.startsWith("kde") || session.contains("plasma")
           || !qgetenv("KDE_FULL_SESSION").isEmpty();
}

// The keychain library loads the Secret Service client library from where it lies itself.
bool clientLibraryInstalled()
{
    Dl_info info{};
    if (!dladdr(reinterpret_cast<const void *>(&QKeychain::Job::staticMetaObject), &info) || !info.dli_fname)
        return false;
    const QString directory = QFileInfo(QString::fromLocal8Bit(info.dli_fname)).absolutePath();
    return QFileInfo::exists(QDir(directory).filePath(QStringLiteral("libsecret-1.so.0")));
}

} // namespace

bool keychainUsesSecretService()
{
    if (qEnvironmentVariableIsSet("QTKEYCHAIN_BACKEND") || isKdeSession())
        return false;
    static const bool installed = clientLibraryInstalled();
    return installed;
}

SecretServiceReading readSecretServiceText(const QString &service, const QString &key,
                                           std::chrono::milliseconds timeout)
{
    SecretServiceReading reading;
    Connection &connection = threadConnection();
    if (!connection.bus) {
        dbus_threads_init_default();
        DBusError error;
        dbus_error_init(&error);
        connection.bus = dbus_bus_get_private(DBUS_BUS_SESSION, &error);
        dbus_error_free(&error);
        if (!connection.bus)
            return reading;
        dbus_connection_set_exit_on_disconnect(connection.bus, FALSE);
        if (!dbus_connection_add_filter(connection.bus, dropMessage, nullptr, nullptr)) {
            forgetConnection(connection);
            return reading;
        }
    }
    if (!dbus_connection_get_is_connected(connection.bus)) {
        // the bus went: a new connection (and session) with the next read
        forgetConnection(connection);
        return reading;
    }
    Calls calls(connection.bus, timeout);
    // what came since the last read (its replies were all taken)
    calls.dropQueued();
    const QByteArray user = key.toUtf8();
    const QByteArray server = service.toUtf8();
    try {
        // Both questions at once: is there an entry of the key at all, of any type (none: the
        // keychain library finds none either), and which of them hold text.
        Pending anyType = calls.search({{"user", user}, {"server", server}});
        Pending textType = calls.search({{"user", user}, {"server", server}, {"type", "plaintext"}});
        const auto any = calls.found(std::move(anyType));
        if (!any)
            return reading;
        if (any->first.isEmpty() && any->second.isEmpty()) {
            reading.outcome = SecretServiceReading::Outcome::absent;
            return reading;
        }
        const auto text = calls.found(std::move(textType));
        if (!text || text->first.size() != 1 || !text->second.isEmpty())
            return reading;
        std::optional<Session> &session = connection.session;
        if (!session)
            session = calls.openSession();
        if (!session)
            return reading;
        const std::optional<QString> value = calls.secretText(text->first.constFirst(), *session);
        if (!value) {
            // a session the service no longer knows is opened anew next time
            calls.closeSession(session->path);
            session.reset();
            return reading;
        }
        reading.outcome = SecretServiceReading::Outcome::found;
        reading.value = *value;
    } catch (const TimedOut &) {
        reading.outcome = SecretServiceReading::Outcome::timedOut;
    }
    return reading;
}

void forgetSecretServiceConnectionForTesting()
{
    Connection &connection = threadConnection();
    if (!connection.bus)
        return;
    if (connection.session && dbus_connection_get_is_connected(connection.bus))
        Calls(connection.bus, std::chrono::milliseconds(0)).closeSession(connection.session->path);
    forgetConnection(connection);
}
