// Reads and writes the 50 preference values of a typical widget through the settings functions
// (the registry stand-in), side by side with QSettings on an INI file holding the same values.
// Both run against private files in a temporary folder.
#include <benchmark/benchmark.h>

#include <QSettings>
#include <QString>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "core/ZebRegistry.h"
#include "platform/registry/RegistryStore.h"
#include "platform/registry/RegistryTransaction.h"

namespace {

constexpr int kPreferences = 50;

struct Preference {
    std::string name;
    std::string value;
    std::string other;  // a second value, so every write is a change
};

const std::vector<Preference>& Preferences() {
    static const std::vector<Preference> preferences = [] {
        const char* samples[] = {"#FF8000",
                                 "1",
                                 "0",
                                 "Helvetica",
                                 "/home/user/Pictures/background.png",
                                 "12.5",
                                 "Europe/Berlin",
                                 "true",
                                 "Weather in Zürich",
                                 "x: 1; y: 2; width: 30; height: 40"};
        std::vector<Preference> list;
        for (int i = 0; i < kPreferences; ++i) {
            const std::string value = samples[i % 10];
            list.push_back({"pref" + std::to_string(i), value, value + " (changed)"});
        }
        return list;
    }();
    return preferences;
}

const std::string& Folder() {
    static const std::string folder = [] {
        std::string path = (std::filesystem::temp_directory_path() / "qz-bench-registry-XXXXXX").string();
        if (mkdtemp(path.data()) == nullptr) {
            std::abort();
        }
        // The current user's store goes below this folder, never into the real configuration.
        setenv("XDG_CONFIG_HOME", path.c_str(), 1);
        return path;
    }();
    return folder;
}

QZString RegistryPath(const Preference& preference) {
    return QZString(("Widgets\\Clock.widget\\" + preference.name).c_str());
}

QString SettingsKey(const Preference& preference) {
    return QString::fromStdString("Widgets/Clock.widget/" + preference.name);
}

QSettings& Settings() {
    static QSettings settings(QString::fromStdString(Folder() + "/settings.ini"), QSettings::IniFormat);
    return settings;
}

void FillBoth() {
    Folder();
    for (const Preference& preference : Preferences()) {
        ZebRegWriteString(RegistryPath(preference), QZString(preference.value.c_str()));
        Settings().setValue(SettingsKey(preference), QString::fromStdString(preference.value));
    }
    Settings().sync();
}

void BM_RegistryRead50(benchmark::State& state) {
    FillBoth();
    std::vector<QZString> paths;
    for (const Preference& preference : Preferences()) {
        paths.push_back(RegistryPath(preference));
    }
    const QZString fallback("\x1B;");
    for (auto _ : state) {
        for (const QZString& path : paths) {
            QZString text;
            ZebRegReadString(path, text, fallback);
            benchmark::DoNotOptimize(text);
        }
    }
}
BENCHMARK(BM_RegistryRead50);

// The same reads when another process has just written (any value): what this process kept is
// dropped and the widget's key is read from the database again.
void BM_RegistryRead50AfterAnotherWrite(benchmark::State& state) {
    FillBoth();
    RegistryStore other(RegistryStore::CurrentUserPath());
    std::vector<QZString> paths;
    for (const Preference& preference : Preferences()) {
        paths.push_back(RegistryPath(preference));
    }
    const QZString fallback("\x1B;");
    const std::uint8_t byte = 1;
    for (auto _ : state) {
        state.PauseTiming();
        other.SetValue("Software\\Tessivar\\Quillomatics", "elsewhere", kRegBinary, std::span(&byte, 1));
        state.ResumeTiming();
        for (const QZString& path : paths) {
            QZString text;
            ZebRegReadString(path, text, fallback);
            benchmark::DoNotOptimize(text);
        }
    }
}
BENCHMARK(BM_RegistryRead50AfterAnotherWrite);

void BM_QSettingsRead50(benchmark::State& state) {
    FillBoth();
    std::vector<QString> keys;
    for (const Preference& preference : Preferences()) {
        keys.push_back(SettingsKey(preference));
    }
    const QString fallback = QStringLiteral("\x1B;");
    for (auto _ : state) {
        for (const QString& key : keys) {
            QString text = Settings().value(key, fallback).toString();
            benchmark::DoNotOptimize(text);
        }
    }
}
BENCHMARK(BM_QSettingsRead50);

// The 50 writes of a widget's save: one transaction of the store, as ZebSavePreferences makes them.
void BM_RegistryWrite50(benchmark::State& state) {
    FillBoth();
    std::vector<QZString> paths;
    std::vector<QZString> values[2];
    for (const Preference& preference : Preferences()) {
        paths.push_back(RegistryPath(preference));
        values[0].emplace_back(preference.value.c_str());
        values[1].emplace_back(preference.other.c_str());
    }
    int round = 0;
    for (auto _ : state) {
        const std::vector<QZString>& next = values[++round % 2];
        RegistryTransaction transaction(RegistryStore::CurrentUser());
        for (std::size_t i = 0; i < paths.size(); ++i) {
            ZebRegWriteString(paths[i], next[i]);
        }
        if (!transaction.Commit()) {
            state.SkipWithError("the transaction failed");
            break;
        }
    }
}
BENCHMARK(BM_RegistryWrite50);

// The same writes each committed on its own, as single calls of the store are.
void BM_RegistryWrite50EachCommitted(benchmark::State& state) {
    FillBoth();
    std::vector<QZString> paths;
    std::vector<QZString> values[2];
    for (const Preference& preference : Preferences()) {
        paths.push_back(RegistryPath(preference));
        values[0].emplace_back(preference.value.c_str());
        values[1].emplace_back(preference.other.c_str());
    }
    int round = 0;
    for (auto _ : state) {
        const std::vector<QZString>& next = values[++round % 2];
        for (std::size_t i = 0; i < paths.size(); ++i) {
            ZebRegWriteString(paths[i], next[i]);
        }
    }
}
BENCHMARK(BM_RegistryWrite50EachCommitted);

// QSettings keeps changes in memory until it syncs; a widget's preferences are saved with one sync.
void BM_QSettingsWrite50AndSync(benchmark::State& state) {
    FillBoth();
    std::vector<QString> keys;
    std::vector<QString> values[2];
    for (const Preference& preference : Preferences()) {
        keys.push_back(SettingsKey(preference));
        values[0].push_back(QString::fromStdString(preference.value));
        values[1].push_back(QString::fromStdString(preference.other));
    }
    int round = 0;
    for (auto _ : state) {
        const std::vector<QString>& next = values[++round % 2];
        for (std::size_t i = 0; i < keys.size(); ++i) {
            Settings().setValue(keys[i], next[i]);
        }
        Settings().sync();
    }
}
BENCHMARK(BM_QSettingsWrite50AndSync);

}  // namespace

BENCHMARK_MAIN();
