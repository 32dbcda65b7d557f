// A main window connected to an in-process simulated line over TCP loopback, its terminal list
// holding the headers of the enabled addresses, and a location whose local directory is a
// fresh temporary folder; helpers that answer "Poll..." and watch "Polling...".
#pragma once

#include "connected_window.h"
#include "poll_dialog.h"
#include "polling_dialog.h"
#include "ui/line_list.h"

#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QRadioButton>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

namespace fs = std::filesystem;

class PollingWindow : public testsupport::ConnectedWindowTest {
protected:
    void SetUp() override { makeFolder("tarvex-polling-"); }

    // Serves the line, connects with the given answer time-out and opens the main window on a
    // location with these addresses in use, their headers listed and the first one selected.
    void connect(const std::string& addresses, const char* timeout = "1") {
        ASSERT_NO_FATAL_FAILURE(connectWindow(addresses, timeout, (dir / "").string()));
        QStringList headers;
        for (char a : addresses) headers << QString(QLatin1Char(a)) + Q(":\\\rKV450 V2.10");
        window->terminalList()->setLines(headers);
        window->terminalList()->setSelectedLine(0);
        showWindow();
    }

    void select(char letter) {
        const int i = window->terminalList()->findPrefix(QString(QLatin1Char(letter)) + Q(":\\\r"));
        ASSERT_GE(i, 0);
        window->terminalList()->setSelectedLine(i);
    }

    void queue(char letter, const std::string& record) {
        line.edit(letter, [&](tarvex::sim::Terminal& t) { t.queueRecord(std::string_view(record)); });
    }
    std::vector<std::string> queued(char letter) {
        std::vector<std::string> out;
        line.inspect(letter, [&](const tarvex::sim::Terminal& t) {
            for (const auto& r : t.records) out.emplace_back(r.bytes.begin(), r.bytes.end());
        });
        return out;
    }

    std::string read(const fs::path& p) {
        std::ifstream in(p, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    void write(const fs::path& p, const std::string& data) { std::ofstream(p, std::ios::binary) << data; }
    fs::path defaultFile() const { return dir / "Poll.Dat"; }

    QStringList history() { return window->history()->lines(); }
    QStringList lastHistory(int n) { return history().mid(history().size() - n); }

    // Runs command 1016 with these answers to its windows; true when every one was used.
    bool poll(testsupport::ModalScript& script, int timeoutMs = 20000) {
        window->command(host::kIdPolling);
        return script.finish(timeoutMs);
    }
};

// "Poll...": optionally a name, "All" or "Current", "Append" or "Overwrite"; then OK.
struct Choose {
    std::optional<QString> name;
    std::optional<bool> all;
    std::optional<bool> append;

    void operator()(QWidget* w) const {
        auto* d = qobject_cast<host::PollDialog*>(w);
        ASSERT_NE(d, nullptr);
        if (name) d->nameEdit()->setText(*name);
        if (all) d->controlAs<QRadioButton>(*all ? host::PollDialog::IdAll : host::PollDialog::IdCurrent)->click();
        if (append)
            d->controlAs<QRadioButton>(*append ? host::PollDialog::IdAppend : host::PollDialog::IdOverwrite)->click();
        testsupport::findButton(w, Q("OK"))->click();
    }
};

inline host::PollingDialog* AsPolling(QWidget* w) { return qobject_cast<host::PollingDialog*>(w); }

// "Polling...": waits until done(dialog) holds, then presses "Stop".
inline testsupport::ModalScript::Handler StopWhen(std::function<bool(host::PollingDialog*)> done,
                                                  int timeoutMs = 10000) {
    return [done, timeoutMs](QWidget* w) {
        host::PollingDialog* d = AsPolling(w);
        ASSERT_NE(d, nullptr);
        ASSERT_TRUE(testsupport::waitFor([&] { return done(d); }, timeoutMs));
        testsupport::findButton(w, Q("Stop"))->click();
    };
}

inline testsupport::ModalScript::Handler StopAtLines(int n) {
    return StopWhen([n](host::PollingDialog* d) { return d->records()->count() >= n; });
}
