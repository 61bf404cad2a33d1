#include "core/utils/secret_service_warmup.h"

// The library's declarations only: it is loaded at run time (as the keychain library loads it),
// so it and its D-Bus libraries cost the program's start nothing until the keyring thread runs.
#include <libsecret/secret.h>

#include <dlfcn.h>

namespace {

using LookupFunction = void (*)(const SecretSchema *, GCancellable *, GAsyncReadyCallback, gpointer, ...);
using LookupFinishFunction = gchar *(*)(GAsyncResult *, GError **);
using FreeFunction = void (*)(gchar *);

LookupFinishFunction lookupFinish = nullptr;
FreeFunction freePassword = nullptr;

// A schema of this program's own that no stored item carries.
const SecretSchema *warmupSchema()
{
    static const SecretSchema schema = [] {
        SecretSchema s{};
        s.name = "org.vortelan.KeyringWarmup";
        s.flags = SECRET_SCHEMA_NONE;
        s.attributes[0] = {"warmup", SECRET_SCHEMA_ATTRIBUTE_STRING};
        return s;
    }();
    return &schema;
}

void onLookedUp(GObject *, GAsyncResult *result, gpointer)
{
    GError *error = nullptr;
    gchar *password = lookupFinish(result, &error);
    // nothing is found, or the keyring cannot be reached: either way the real jobs tell
    if (password)
        freePassword(password);
    if (error)
        g_error_free(error);
}

} // namespace

void startSecretServiceWarmup()
{
    if (!g_main_context_get_thread_default())
        return;  // the answers would go to the main thread's context
    void *library = dlopen("libsecret-1.so.0", RTLD_LAZY | RTLD_LOCAL);
    if (!library)
        return;
    auto lookup = reinterpret_cast<LookupFunction>(dlsym(library, "secret_password_lookup"));
    lookupFinish = reinterpret_cast<LookupFinishFunction>(dlsym(library, "secret_password_lookup_finish"));
    freePassword = reinterpret_cast<FreeFunction>(dlsym(library, "secret_password_free"));
    if (!lookup || !lookupFinish || !freePassword)
        return;  // the library stays loaded: the keychain library loads it again anyway
    lookup(warmupSchema(), nullptr, onLookedUp, nullptr, "warmup", "1", nullptr);
}

bool runThreadMainContextUntil(const std::atomic<bool> &until)
{
    GMainContext *context = g_main_context_get_thread_default();
    if (!context)
        return false;
    while (!until.load(std::memory_order_acquire))
        g_main_context_iteration(context, TRUE);
    return true;
}
