#pragma once

#include "data/TChangeWriter.h"
#include "data/UFieldValue.h"
#include "db/TQuery.h"
#include "db/TSchema.h"

#include <QAbstractTableModel>
#include <QList>
#include <QStringList>
#include <QVariant>

#include <memory>
#include <optional>
#include <vector>

namespace quillmark {

class TSession;

// The Data page's rows: read through a forward-only query on the main session, served to the
// grid 30 at a time, with every insertion, modification and deletion kept in a change cache
// until ApplyUpdates writes it back or CancelUpdates drops it. Main thread only.
//
// Rows fetched later are placed before the rows added here, so added rows stay at the end.
class TClientDataSet final : public QAbstractTableModel {
    Q_OBJECT
public:
    enum class TRowStatus { Unmodified, Modified, Inserted, Pending };

    explicit TClientDataSet(TSession& session, QObject* parent = nullptr);
    ~TClientDataSet() override;

    // Line 2 is the table that changes are written to, used as written.
    void setStatement(const QStringList& lines);
    const QStringList& statement() const { return m_statement; }

    // Runs the statement and serves its first packet; throws TError when the database refuses it.
    void open();
    // Drops the rows and every cached change.
    void close();
    // After the session connected again: the rows read so far and every cached change stay;
    // the rows not yet read come from the statement run on the new connection, past those
    // already read. Throws TError when the database refuses it; reopen can be tried again.
    void reopen();
    // Lets go of the half-read result before its connection closes; reopen reads on.
    void releaseReading();
    bool isOpen() const { return m_open; }
    const QList<TFieldDef>& fields() const { return m_fields; }
    int fieldIndex(const QString& name) const; // -1 when absent, case ignored

    void setReadOnly(bool on) { m_readOnly = on; }
    bool readOnly() const { return m_readOnly; }

    QVariant value(int row, int field) const; // invalid for NULL
    QString fieldText(int row, int field) const;
    TRowStatus rowStatus(int row) const;

    // A new row at the end, not yet posted; a row still pending is posted first. Returns its row.
    int appendRow();
    void setFieldText(int row, int field, const QString& text);
    // The value itself, unchecked: an empty text or blob that is not NULL (CSV loads).
    void setFieldValue(int row, int field, const QVariant& value);
    void post();   // the pending row becomes a cached insertion
    void cancel(); // the pending row is removed
    void deleteRow(int row);
    bool hasPendingRow() const { return m_pending != nullptr; }

    // Rows inserted, modified or deleted and not yet applied; the pending row does not count.
    int ChangeCount() const { return int(m_changes.size()); }
    // Writes each cached change back on its own, in the order the changes were made; a row
    // pending is posted first. A change leaves the cache when its statement committed. Returns
    // one message per change that failed; those stay cached. When the connection is lost the
    // changes after the one that found out stay cached, untried.
    QStringList ApplyUpdates();
    // Drops the pending row and every cached change: the rows are as fetched again.
    void CancelUpdates();

    // DisableControls/EnableControls, nesting: while off, changes emit no per-row signals;
    // switching back on resets the model once.
    void setNotifications(bool on);
    bool notifications() const { return m_quiet == 0; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    // A refused text emits editRefused and leaves the value as it was.
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    bool canFetchMore(const QModelIndex& parent) const override;
    void fetchMore(const QModelIndex& parent) override;

signals:
    void editRefused(const QString& message);
    void fetchFailed(const QString& message);

private:
    enum class TChange { None, Modified, Inserted, Deleted };
    struct TRecord {
        TRow original; // as fetched, or as last written back
        TRow current;
        TChange change = TChange::None;
        bool gone = false; // its deletion was applied
    };
    using TRecords = std::vector<std::unique_ptr<TRecord>>;

    void startReading(); // the statement run on the reading session
    void checkOpen() const;
    void checkWritable() const;
    TRecord& recordAt(int row) const;
    void dropRecord(TRecord* rec); // an added record that never reached the database
    void forgetChange(TRecord* rec);
    void rebuildView();

    TSession& m_session;
    QStringList m_statement;
    // The rows are read on a session of their own where the driver cannot keep a half-read
    // result while other statements run on its connection (QPSQL drops it); elsewhere on the
    // session itself.
    std::unique_ptr<TSession> m_reader;
    std::unique_ptr<TQuery> m_query;
    QList<TFieldDef> m_fields;
    QString m_table;                         // line 2 as it was when the rows were read: where changes go
    std::unique_ptr<TChangeWriter> m_writer; // while open
    bool m_restored = false;                 // an apply read rows back: their cells changed
    bool m_readBroken = false;               // reading failed before the end: rows may be unread
    bool m_open = false;
    bool m_readOnly = false;
    int m_quiet = 0;

    TRecords m_fetched;           // from the database, in fetch order
    TRecords m_added;             // appended here, in order
    QList<TRecord*> m_view;       // the rows shown: live fetched ones, then live added ones
    int m_viewFetched = 0;        // how many of m_view come from m_fetched
    TRecord* m_pending = nullptr; // appended, not posted; always the last row shown
    QList<TRecord*> m_changes;    // cached changes in the order they are applied
};

// Switches a dataset's notifications off for a scope, back on in every case.
class TNotificationsOff final {
public:
    explicit TNotificationsOff(TClientDataSet& rows)
        : m_rows(rows)
    {
        m_rows.setNotifications(false);
    }
    ~TNotificationsOff() { m_rows.setNotifications(true); }
    TNotificationsOff(const TNotificationsOff&) = delete;
    TNotificationsOff& operator=(const TNotificationsOff&) = delete;

private:
    TClientDataSet& m_rows;
};

} // namespace quillmark
