#include "platform/secret/ZebLibsecretStore.h"

#include <libsecret/secret.h>

namespace {

struct ErrorFree {
    void operator()(GError* error) const { g_error_free(error); }
};
struct ObjectUnref {
    void operator()(gpointer object) const { g_object_unref(object); }
};
struct HashTableUnref {
    void operator()(GHashTable* table) const { g_hash_table_unref(table); }
};
struct ValueUnref {
    void operator()(SecretValue* value) const { secret_value_unref(value); }
};
struct SchemaUnref {
    void operator()(SecretSchema* schema) const { secret_schema_unref(schema); }
};

using ErrorPtr = std::unique_ptr<GError, ErrorFree>;
using AttributesPtr = std::unique_ptr<GHashTable, HashTableUnref>;
using ValuePtr = std::unique_ptr<SecretValue, ValueUnref>;

// The service's answer to a secret sent in a session it does not know, which is what a restarted
// service says to a client still holding the session it opened with the one before. libsecret maps
// no domain to it, so it gets one here to be told apart from a refusal.
enum { kNoSessionError = 1 };

GQuark NoSessionErrorQuark() {
    static const GDBusErrorEntry entries[] = {{kNoSessionError, "org.freedesktop.Secret.Error.NoSession"}};
    static gsize quark = 0;
    g_dbus_error_register_error_domain("zeb-secret-service-error-quark", &quark, entries,
                                       G_N_ELEMENTS(entries));
    return static_cast<GQuark>(quark);
}

// Errors that mean the service (or the bus) went away, or is a new one, rather than refused the call.
bool IsGone(const GError* error) {
    return g_error_matches(error, NoSessionErrorQuark(), kNoSessionError) ||
           g_error_matches(error, G_DBUS_ERROR, G_DBUS_ERROR_SERVICE_UNKNOWN) ||
           g_error_matches(error, G_DBUS_ERROR, G_DBUS_ERROR_NAME_HAS_NO_OWNER) ||
           g_error_matches(error, G_DBUS_ERROR, G_DBUS_ERROR_DISCONNECTED) ||
           g_error_matches(error, G_DBUS_ERROR, G_DBUS_ERROR_NO_REPLY) ||
           g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CLOSED);
}

}  // namespace

class ZebLibsecretStore::Impl {
public:
    Impl()
        : m_schema(secret_schema_new(kSchemaName, SECRET_SCHEMA_NONE, "engine",
                                     SECRET_SCHEMA_ATTRIBUTE_STRING, "widget", SECRET_SCHEMA_ATTRIBUTE_STRING,
                                     "preference", SECRET_SCHEMA_ATTRIBUTE_STRING, nullptr)) {
        NoSessionErrorQuark();  // mapped before the first answer can carry it
    }

    bool Connect() {
        if (m_bus && g_dbus_connection_is_closed(m_bus.get())) Forget();
        if (m_service) return true;
        GError* raw = nullptr;
        if (!m_bus) {
            GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &raw);
            if (bus != nullptr && g_dbus_connection_is_closed(bus)) {
                // The shared connection outlived its bus, held by libsecret's cached service:
                // drop both so that GLib connects afresh.
                g_object_unref(bus);
                secret_service_disconnect();
                bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &raw);
            }
            if (bus == nullptr || g_dbus_connection_is_closed(bus)) {
                if (bus != nullptr) g_object_unref(bus);
                Failed(raw, "no session bus");
                return false;
            }
            // GLib ends the process when the shared session connection closes; losing the bus
            // only costs this store its service.
            g_dbus_connection_set_exit_on_close(bus, FALSE);
            m_bus.reset(bus);
        }
        SecretService* service = secret_service_get_sync(SECRET_SERVICE_OPEN_SESSION, nullptr, &raw);
        if (service == nullptr) {
            Failed(raw, "no Secret Service on the session bus");
            return false;
        }
        m_service.reset(service);
        m_lastError.clear();
        return true;
    }

    // A call that finds the service gone is made once more on a fresh connection: a service that
    // was restarted answers it at once.
    template <class Call>
    ZebSecretStatus WithRetry(Call call) {
        ZebSecretStatus status = call();
        if (status == ZebSecretStatus::kUnavailable && m_wasGone) status = call();
        return status;
    }

    ZebSecretStatus Store(const ZebSecretName& name, std::string_view label, std::string_view secret) {
        return WithRetry([&] { return StoreOnce(name, label, secret); });
    }

    ZebSecretStatus Lookup(const ZebSecretName& name, std::string& secret) {
        return WithRetry([&] { return LookupOnce(name, secret); });
    }

    const std::string& LastError() const noexcept { return m_lastError; }

private:
    ZebSecretStatus StoreOnce(const ZebSecretName& name, std::string_view label, std::string_view secret) {
        m_wasGone = false;
        if (!Connect()) return ZebSecretStatus::kUnavailable;
        AttributesPtr attributes = Attributes(name);
        ValuePtr value(secret_value_new(secret.data(), static_cast<gssize>(secret.size()), "text/plain"));
        const std::string labelText(label);
        GError* raw = nullptr;
        if (!secret_service_store_sync(m_service.get(), m_schema.get(), attributes.get(),
                                       SECRET_COLLECTION_DEFAULT, labelText.c_str(), value.get(), nullptr,
                                       &raw)) {
            return Failed(raw, "the Secret Service did not store the value");
        }
        m_lastError.clear();
        return ZebSecretStatus::kOk;
    }

    ZebSecretStatus LookupOnce(const ZebSecretName& name, std::string& secret) {
        m_wasGone = false;
        if (!Connect()) return ZebSecretStatus::kUnavailable;
        AttributesPtr attributes = Attributes(name);
        GError* raw = nullptr;
        ValuePtr value(
            secret_service_lookup_sync(m_service.get(), m_schema.get(), attributes.get(), nullptr, &raw));
        if (raw != nullptr) return Failed(raw, "the Secret Service did not answer");
        m_lastError.clear();
        if (!value) return ZebSecretStatus::kNotFound;
        gsize length = 0;
        const gchar* data = secret_value_get(value.get(), &length);
        secret.assign(data, length);
        return ZebSecretStatus::kOk;
    }

    // Drops the service and the closed bus, so that the next call connects afresh.
    void Forget() {
        m_service.reset();
        m_bus.reset();
        secret_service_disconnect();
    }

    AttributesPtr Attributes(const ZebSecretName& name) const {
        // Keys and values are borrowed for the call: the name outlives the table.
        AttributesPtr attributes(g_hash_table_new(g_str_hash, g_str_equal));
        g_hash_table_insert(attributes.get(), const_cast<gchar*>("engine"), const_cast<gchar*>(kEngine));
        g_hash_table_insert(attributes.get(), const_cast<gchar*>("widget"),
                            const_cast<gchar*>(name.widget.c_str()));
        g_hash_table_insert(attributes.get(), const_cast<gchar*>("preference"),
                            const_cast<gchar*>(name.preference.c_str()));
        return attributes;
    }

    ZebSecretStatus Failed(GError* raw, const char* what) {
        ErrorPtr error(raw);
        m_lastError = what;
        if (error) {
            m_lastError += ": ";
            m_lastError += error->message;
        }
        if (error && IsGone(error.get())) {
            // libsecret's cached service still names the old service and session: drop it too.
            Forget();
            m_wasGone = true;
            return ZebSecretStatus::kUnavailable;
        }
        return ZebSecretStatus::kFailed;
    }

    std::unique_ptr<SecretSchema, SchemaUnref> m_schema;
    std::unique_ptr<GDBusConnection, ObjectUnref> m_bus;
    std::unique_ptr<SecretService, ObjectUnref> m_service;
    std::string m_lastError;
    bool m_wasGone = false;  // the last call found the service gone
};

ZebLibsecretStore::ZebLibsecretStore() : m_impl(std::make_unique<Impl>()) {}

ZebLibsecretStore::~ZebLibsecretStore() = default;

bool ZebLibsecretStore::IsAvailable() { return m_impl->Connect(); }

ZebSecretStatus ZebLibsecretStore::Store(const ZebSecretName& name, std::string_view label,
                                         std::string_view secret) {
    return m_impl->Store(name, label, secret);
}

ZebSecretStatus ZebLibsecretStore::Lookup(const ZebSecretName& name, std::string& secret) {
    return m_impl->Lookup(name, secret);
}

std::string ZebLibsecretStore::GetLastError() const { return m_impl->LastError(); }
