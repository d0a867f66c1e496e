#pragma once

#include "db/TQuery.h"
#include "db/TSession.h"
#include "export/UExportJob.h"

#include <QObject>
#include <QPointer>
#include <QStringList>

#include <atomic>
#include <functional>
#include <memory>

class QThread;

namespace quillmark {

class TSessionThread;
class TSettings;

// One export, on a thread that may use its result: a query tab's result on the tab's own
// session worker, or the Data page's statement on a session clone opened on a thread of the
// job's own. Create it, connect finished, then start it. finished comes on the GUI thread once,
// whatever the outcome, and the job frees itself right after.
class TSaveThread final : public QObject {
    Q_OBJECT
public:
    // Shows a box on the GUI thread; the job waits until it returns.
    using TShowBox = std::function<void(const QString& text)>;

    TSaveThread(TSessionThread& tabSession, TExportRequest request, TSettings& settings);
    TSaveThread(TSessionConfig config, QStringList statement, TExportRequest request,
                TSettings& settings);
    ~TSaveThread() override;

    // errorBox: the "Execute error:" and "Exporting error:" boxes; defaultError: an export
    // session that cannot be opened.
    void setBoxes(TShowBox errorBox, TShowBox defaultError);
    // A query tab's job: the rows the tab has fetched so far and their fields, as the grid holds
    // them when the export starts. They are written first and the rest is read on from the same
    // cursor; the statement never runs again.
    void setFetchedRows(TRowPacket rows, QList<TFieldDef> fields)
    {
        m_fetched = std::move(rows);
        m_fields = std::move(fields);
    }
    void start();
    void stop() { m_stop = true; }
    bool stopRequested() const { return m_stop; }
    // The rows written so far, counted by the job on its thread; any thread may read it.
    std::shared_ptr<const std::atomic<qint64>> written() const { return m_written; }
    // Whether the job ended in an error box.
    bool failed() const { return m_failed; }
    const QString& fileName() const { return m_request.fileName; }

signals:
    // Rows the job read from a query tab's result, on the GUI thread, in order.
    void rowsRead(const quillmark::TRowPacket& rows);
    void finished();

private:
    void run(TQuery& result, const TExportSource& source);
    void showOnGuiThread(const TShowBox& box, const QString& text);
    void end();

    QPointer<TSessionThread> m_tabSession;
    TSessionConfig m_config;
    QStringList m_statement;
    TExportRequest m_request;
    TSettings& m_settings;
    TShowBox m_errorBox;
    TShowBox m_defaultError;
    TRowPacket m_fetched;
    QList<TFieldDef> m_fields;
    std::atomic_bool m_stop{false};
    std::atomic_bool m_failed{false};
    std::shared_ptr<std::atomic<qint64>> m_written = std::make_shared<std::atomic<qint64>>(0);
    QThread* m_thread = nullptr;
    bool m_started = false;
};

// Waits for the jobs that run on threads of their own (the Data page's) at the end of the
// process; events still run meanwhile.
void WaitForSaveJobs();

} // namespace quillmark
