#include "core/utils/secret_service_reader.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusPendingCall>
#include <QDBusVariant>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QMap>
#include <QMessageAuthenticationCode>
#include <QRandomGenerator>
#include <QStringDecoder>

#include <dlfcn.h>
#include <gcrypt.h>

#include <algorithm>
#include <array>
#include <climits>
#include <optional>
#include <qt6keychain/keychain.h>

namespace {

const QString kBusName = QStringLiteral("org.freedesktop.secrets");
const QString kServicePath = QStringLiteral("/org/freedesktop/secrets");
const QString kServiceInterface = QStringLiteral("org.freedesktop.Secret.Service");
const QString kItemInterface = QStringLiteral("org.freedesktop.Secret.Item");
const QString kSessionInterface = QStringLiteral("org.freedesktop.Secret.Session");
// The encrypted transfer the Secret Service client library asks for.
const QString kAlgorithm = QStringLiteral("dh-ietf1024-sha256-aes128-cbc-pkcs7");

// The 1024-bit MODP group of RFC 2409 (section 6.2), generator 2.
constexpr char kPrimeHex[] =
    "FFFFFFFFFFFFFFFFC90FDAA22168C234C4C6628B80DC1CD129024E088A67CC74020BBEA63B139B22514A08798E3404DD"
    "EF9519B3CD3A431B302B0A6DF25F14374FE1356D6D51C245E485B576625E7EC6F44C42E9A637ED6B0BFF5CB6F406B7ED"
    "EE386BFB5A899FA5AE9F24117C4B1FE649286651ECE65381FFFFFFFFFFFFFFFF";
constexpr int kPrimeBits = 1024;
constexpr int kPrimeBytes = kPrimeBits / 8;
constexpr int kExponentBits = 256;

// The keychain library's schema attributes: the key, the service, and how the value is kept.
const QString kUserAttribute = QStringLiteral("user");
const QString kServerAttribute = QStringLiteral("server");
const QString kTypeAttribute = QStringLiteral("type");
const QString kTextType = QStringLiteral("plaintext");

using Attributes = QMap<QString, QString>;

// The call was not answered in time; any other failure leaves the answer to the keychain library.
struct TimedOut
{};

bool gcryptReady()
{
    static const bool ready = [] {
        // Initialised once for the process; the library's other users (the Secret Service client
        // library, systemd's) leave an initialised library as it is.
        if (!gcry_control(GCRYCTL_INITIALIZATION_FINISHED_P)) {
            if (!gcry_check_version(GCRYPT_VERSION))
                return false;
            gcry_control(GCRYCTL_DISABLE_SECMEM, 0);
            gcry_control(GCRYCTL_INITIALIZATION_FINISHED, 0);
        }
        return true;
    }();
    return ready;
}

struct Mpi
{
    gcry_mpi_t value = nullptr;
    Mpi() = default;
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
    gcry_free(buffer);
    return bytes;
}

// HKDF with SHA-256 (RFC 5869), no salt and no context: the session key from the shared secret.
QByteArray sessionKey(const QByteArray &shared)
{
    const QByteArray prk = QMessageAuthenticationCode::hash(shared, QByteArray(32, '\0'), QCryptographicHash::Sha256);
    return QMessageAuthenticationCode::hash(QByteArray(1, '\x01'), prk, QCryptographicHash::Sha256).left(16);
}

// The encrypted session with the Secret Service, opened with the first secret read on this thread.
struct Session
{
    QDBusObjectPath path;
    QByteArray key;  // AES-128
};

std::optional<Session> &threadSession()
{
    static std::optional<Session> session;  // the keyring thread's only
    return session;
}

class Calls
{
public:
    Calls(QDBusConnection bus, std::chrono::milliseconds timeout) : m_bus(std::move(bus)), m_deadline(timeout) {}

    // Sends a call without waiting for its reply (calls sent together are answered together).
    QDBusPendingCall send(const QString &path, const QString &interface, const QString &method,
                          const QList<QVariant> &arguments)
    {
        QDBusMessage message = QDBusMessage::createMethodCall(kBusName, path, interface, method);
        message.setArguments(arguments);
        const qint64 left = m_deadline.remainingTime();
        return m_bus.asyncCall(message, left < 0 ? -1 : int(std::clamp<qint64>(left, 1, INT_MAX)));
    }

    // The reply, or nullopt when the call failed; throws TimedOut when it was not answered in time.
    std::optional<QDBusMessage> wait(QDBusPendingCall pending, const QString &replySignature)
    {
        if (m_deadline.hasExpired())
            throw TimedOut{};
        pending.waitForFinished();
        const QDBusMessage reply = pending.reply();
        if (reply.type() == QDBusMessage::ErrorMessage) {
            const QString error = reply.errorName();
            if (error == QLatin1String("org.freedesktop.DBus.Error.NoReply")
                || error == QLatin1String("org.freedesktop.DBus.Error.Timeout")
                || error == QLatin1String("org.freedesktop.DBus.Error.TimedOut"))
                throw TimedOut{};
            return std::nullopt;
        }
        if (reply.type() != QDBusMessage::ReplyMessage || reply.signature() != replySignature)
            return std::nullopt;
        return reply;
    }

    std::optional<QDBusMessage> call(const QString &path, const QString &interface, const QString &method,
                                     const QList<QVariant> &arguments, const QString &replySignature)
    {
        return wait(send(path, interface, method, arguments), replySignature);
    }

    // Asks for the items matching `attributes`; `found` reads the answer: unlocked and locked.
    QDBusPendingCall search(const Attributes &attributes)
    {
        return send(kServicePath, kServiceInterface, QStringLiteral("SearchItems"), {QVariant::fromValue(attributes)});
    }

    std::optional<std::pair<QList<QDBusObjectPath>, QList<QDBusObjectPath>>> found(QDBusPendingCall pending)
    {
        const auto reply = wait(std::move(pending), QStringLiteral("aoao"));
        if (!reply)
            return std::nullopt;
        const QList<QVariant> out = reply->arguments();
        return std::pair{qdbus_cast<QList<QDBusObjectPath>>(out.at(0)), qdbus_cast<QList<QDBusObjectPath>>(out.at(1))};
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
        const Mpi primeLessOne(gcry_mpi_new(kPrimeBits));
        gcry_mpi_sub_ui(primeLessOne.value, prime.value, 1);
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
            random.fill(0);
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
            const auto reply = call(kServicePath, kServiceInterface, QStringLiteral("OpenSession"),
                                    {kAlgorithm, QVariant::fromValue(QDBusVariant(ours))}, QStringLiteral("vo"));
            if (!reply)
                return std::nullopt;
            const QVariant output = qvariant_cast<QDBusVariant>(reply->arguments().at(0)).variant();
            const auto path = qvariant_cast<QDBusObjectPath>(reply->arguments().at(1));
            if (output.metaType() != QMetaType::fromType<QByteArray>()) {
                closeSession(path);
                return std::nullopt;
            }
            const QByteArray theirs = output.toByteArray();
            gcry_mpi_t peerValue = nullptr;
            if (gcry_mpi_scan(&peerValue, GCRYMPI_FMT_USG, theirs.constData(), size_t(theirs.size()), nullptr) != 0) {
                closeSession(path);
                return std::nullopt;
            }
            const Mpi peer(peerValue);
            // a public key outside 2 … p − 2 would give a guessable secret
            if (gcry_mpi_cmp_ui(peer.value, 1) <= 0 || gcry_mpi_cmp(peer.value, primeLessOne.value) >= 0) {
                closeSession(path);
                return std::nullopt;
            }
            const Mpi shared(gcry_mpi_snew(kPrimeBits));
            gcry_mpi_powm(shared.value, peer.value, privateKey.value, prime.value);
            QByteArray secret = unsignedBytes(shared.value);
            if (secret.size() != kPrimeBytes) {
                closeSession(path);
                secret.fill('\0');
                continue;
            }
            Session session{path, sessionKey(secret)};
            secret.fill('\0');
            return session;
        }
        return std::nullopt;
    }

    void closeSession(const QDBusObjectPath &path)
    {
        if (path.path().isEmpty())
            return;
        QDBusMessage message = QDBusMessage::createMethodCall(kBusName, path.path(), kSessionInterface,
                                                              QStringLiteral("Close"));
        m_bus.call(message, QDBus::NoBlock);
    }

    // The item's secret as text; nullopt unless it is text the keychain library would read as such.
    std::optional<QString> secretText(const QDBusObjectPath &item, const Session &session)
    {
        const auto reply = call(item.path(), kItemInterface, QStringLiteral("GetSecret"),
                                {QVariant::fromValue(session.path)}, QStringLiteral("(oayays)"));
        if (!reply)
            return std::nullopt;
        const auto argument = qvariant_cast<QDBusArgument>(reply->arguments().at(0));
        QDBusObjectPath secretSession;
        QByteArray parameters, value;
        QString contentType;
        argument.beginStructure();
        argument >> secretSession >> parameters >> value >> contentType;
        argument.endStructure();
        // what the client library reads as a password: text, in UTF-8, up to its first NUL
        if (contentType != QLatin1String("text/plain") || parameters.size() != 16 || value.isEmpty()
            || value.size() % 16 != 0)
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
        plain.chop(padding);
        if (const qsizetype end = plain.indexOf('\0'); end >= 0)
            plain.truncate(end);
        QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        QString text = utf8.decode(plain);
        const bool valid = !utf8.hasError();
        plain.fill('\0');
        if (!valid)
            return std::nullopt;
        return text;
    }

private:
    QDBusConnection m_bus;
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
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return reading;
    static const QMetaType registered = qDBusRegisterMetaType<Attributes>();
    Q_UNUSED(registered);
    Calls calls(bus, timeout);
    try {
        // Both questions at once: is there an entry of the key at all, of any type (none: the
        // keychain library finds none either), and which of them hold text.
        QDBusPendingCall anyType = calls.search({{kUserAttribute, key}, {kServerAttribute, service}});
        QDBusPendingCall textType =
            calls.search({{kUserAttribute, key}, {kServerAttribute, service}, {kTypeAttribute, kTextType}});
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
        std::optional<Session> &session = threadSession();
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
