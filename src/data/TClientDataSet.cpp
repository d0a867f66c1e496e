#include "data/TClientDataSet.h"

#include "base/TError.h"
#include "db/TSession.h"
#include "db/UFieldType.h"
#include "data/TInsertedRowKey.h"
#include "db/USqlName.h"

#include <QDate>
#include <QDateTime>
#include <QLocale>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QTime>

#include <algorithm>
#include <cmath>

namespace quillmark {

namespace {

QString notValid(const QString& text, const char* what)
{
    return QLatin1Char('\'') + text + QStringLiteral("' is not a valid ") + QLatin1String(what);
}

bool isIntegerType(int t)
{
    return t == ftSmallint || t == ftInteger || t == ftWord || t == ftAutoInc || t == ftLargeint;
}

bool isDecimalType(int t)
{
    return t == ftBCD || t == ftFMTBcd || t == ftCurrency;
}

bool isSizedTextType(int t)
{
    return t == ftString || t == ftFixedChar || t == ftWideString;
}

bool isBinaryType(int t)
{
    return t == ftBlob || t == ftGraphic || t == ftBytes || t == ftVarBytes || t == ftTypedBinary
           || t == ftOraBlob || t == ftParadoxOle || t == ftDBaseOle;
}

bool isNull(const QVariant& v)
{
    return !v.isValid() || v.isNull();
}

QChar localePoint(const QLocale& locale)
{
    const QString p = locale.decimalPoint();
    return p.size() == 1 ? p.front() : QLatin1Char('.');
}

// Digits with at most one decimal point, '.' or the locale's; kept as typed, '.' as the point.
bool exactDecimal(const QString& text, QChar point, QString& out)
{
    QString s = text;
    if (s.startsWith(u'+'))
        s.remove(0, 1);
    qsizetype i = s.startsWith(u'-') ? 1 : 0;
    bool digits = false;
    bool pointSeen = false;
    for (; i < s.size(); ++i) {
        const QChar c = s[i];
        if (c >= u'0' && c <= u'9') {
            digits = true;
        } else if ((c == u'.' || c == point) && !pointSeen) {
            pointSeen = true;
            s[i] = u'.';
        } else {
            return false;
        }
    }
    out = s;
    return digits;
}

// The locale's short date with a four-digit year (never guess a century), then the same
// with one-digit days and months allowed.
QStringList localeDateFormats(const QLocale& locale)
{
    if (locale.language() == QLocale::C)
        return {};
    QString full = locale.dateFormat(QLocale::ShortFormat);
    if (!full.contains(QLatin1String("yyyy")))
        full.replace(QLatin1String("yy"), QLatin1String("yyyy"));
    QString loose = full;
    loose.replace(QLatin1String("dd"), QLatin1String("d")).replace(QLatin1String("MM"), QLatin1String("M"));
    QStringList out{full};
    if (loose != full)
        out << loose;
    return out;
}

QStringList localeTimeFormats(const QLocale& locale)
{
    QStringList out{QStringLiteral("H:mm:ss.zzz"), QStringLiteral("H:mm:ss"), QStringLiteral("H:mm")};
    if (locale.language() != QLocale::C) {
        const QString f = locale.timeFormat(QLocale::ShortFormat);
        if (!out.contains(f))
            out << f;
    }
    return out;
}

QDate dateFromText(const QString& s, const QLocale& locale)
{
    QDate d = QDate::fromString(s, Qt::ISODate);
    for (const QString& f : localeDateFormats(locale)) {
        if (d.isValid())
            break;
        d = locale.toDate(s, f);
    }
    return d;
}

QTime timeFromText(const QString& s, const QLocale& locale)
{
    QTime t = QTime::fromString(s, Qt::ISODateWithMs);
    for (const QString& f : localeTimeFormats(locale)) {
        if (t.isValid())
            break;
        t = locale.toTime(s, f);
    }
    return t;
}

QDateTime dateTimeFromText(const QString& s, const QLocale& locale)
{
    QDateTime dt = QDateTime::fromString(s, Qt::ISODateWithMs);
    if (dt.isValid())
        return dt;
    const qsizetype gap = s.indexOf(u' ');
    const QDate d = dateFromText(gap < 0 ? s : s.left(gap), locale);
    if (!d.isValid())
        return {};
    if (gap < 0)
        return QDateTime(d, QTime(0, 0));
    const QTime t = timeFromText(s.mid(gap + 1).trimmed(), locale);
    return t.isValid() ? QDateTime(d, t) : QDateTime();
}

qsizetype characterCount(const QString& s)
{
    qsizetype n = 0;
    for (const QChar c : s)
        if (!c.isLowSurrogate())
            ++n;
    return n;
}

QVariant bindValue(const QVariant& v, const QSqlDriver* driver)
{
    if (isNull(v))
        return {};
    // SQLite keeps dates and times as the text it was given: store the form we show.
    const int id = v.metaType().id();
    const QSqlDriver::DbmsType dbms = driver->dbmsType();
    if (dbms == QSqlDriver::SQLite
        && (id == QMetaType::QDate || id == QMetaType::QTime || id == QMetaType::QDateTime))
        return FieldText(v);
    // A Boolean read from a number column (SQLite BOOLEAN, MySQL tinyint(1)) goes back as the
    // number it was stored as.
    if (id == QMetaType::Bool && dbms != QSqlDriver::PostgreSQL && dbms != QSqlDriver::Interbase)
        return int(v.toBool());
    return v;
}

bool sameValue(const QVariant& a, const QVariant& b)
{
    const bool na = isNull(a), nb = isNull(b);
    if (na || nb)
        return na == nb;
    if (a.metaType() == b.metaType() && a == b)
        return true;
    return FieldText(a) == FieldText(b);
}

} // namespace

QVariant FieldValueFromText(const TFieldDef& field, const QString& text)
{
    const int t = field.DataType;
    if (text.isEmpty())
        return {};
    const QLocale locale;   // the system's unless the program set another
    const QString s = text.trimmed();
    const bool typed = isIntegerType(t) || isDecimalType(t) || isBinaryType(t) || t == ftFloat
                       || t == ftBoolean || t == ftDate || t == ftTime || t == ftDateTime
                       || t == ftTimeStamp;
    if (!typed) {
        // Refused rather than cut: a silently shortened value is lost data.
        if (isSizedTextType(t) && field.Size > 0 && characterCount(text) > field.Size)
            throw TError(QStringLiteral("'%1' is too long for field '%2' (at most %3 characters)")
                             .arg(text, field.Name)
                             .arg(field.Size));
        return text;
    }
    if (isBinaryType(t)) {
        // The reverse of FieldText, which shows each byte as one character.
        const bool latin1 = std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 256; });
        return latin1 ? text.toLatin1() : text.toUtf8();
    }
    if (s.isEmpty())
        return {};
    bool ok = false;
    if (isIntegerType(t)) {
        // The database checks the range of its own type.
        const qlonglong v = s.toLongLong(&ok);
        if (!ok)
            throw TError(notValid(text, "integer value"));
        return v;
    }
    if (isDecimalType(t)) {
        QString exact;
        if (!exactDecimal(s, localePoint(locale), exact))
            throw TError(notValid(text, "decimal value"));
        return exact;
    }
    if (t == ftFloat) {
        double v = s.toDouble(&ok);
        if (!ok) {
            QLocale strict = locale;
            strict.setNumberOptions(QLocale::RejectGroupSeparator);
            v = strict.toDouble(s, &ok);
        }
        if (!ok || !std::isfinite(v))
            throw TError(notValid(text, "floating point value"));
        return v;
    }
    if (t == ftBoolean) {
        if (s.compare(u"true", Qt::CaseInsensitive) == 0 || s == u"1")
            return true;
        if (s.compare(u"false", Qt::CaseInsensitive) == 0 || s == u"0")
            return false;
        throw TError(notValid(text, "boolean value"));
    }
    if (t == ftDate) {
        const QDate d = dateFromText(s, locale);
        if (!d.isValid())
            throw TError(notValid(text, "date"));
        return d;
    }
    if (t == ftTime) {
        const QTime tm = timeFromText(s, locale);
        if (!tm.isValid())
            throw TError(notValid(text, "time"));
        return tm;
    }
    const QDateTime dt = dateTimeFromText(s, locale);
    if (!dt.isValid())
        throw TError(notValid(text, "date and time"));
    return dt;
}

TClientDataSet::TClientDataSet(TSession& session, QObject* parent)
    : QAbstractTableModel(parent), m_session(session)
{
}

TClientDataSet::~TClientDataSet() = default;

void TClientDataSet::setStatement(const QStringList& lines)
{
    m_statement = lines;
}

void TClientDataSet::open()
{
    close();
    TSession* reading = &m_session;
    if (m_session.config().LibraryName.compare(u"QPSQL", Qt::CaseInsensitive) == 0) {
        m_reader = std::make_unique<TSession>();
        m_reader->cloneFrom(m_session.config());
        try {
            m_reader->open();
        } catch (...) {
            m_reader.reset();
            throw;
        }
        reading = m_reader.get();
    }
    // Names, not parameters: a table may be called "a:b".
    m_query = std::make_unique<TQuery>(*reading, TQuery::TScan::None);
    m_query->setSQL(m_statement);
    TRowPacket first;
    try {
        m_query->open();
        first = m_query->fetch(TQuery::PacketRecords);
    } catch (...) {
        m_query.reset();
        m_reader.reset();
        throw;
    }
    if (!m_quiet)
        beginResetModel();
    m_fields = m_query->fields();
    m_table = m_statement.value(1);
    m_open = true;
    m_fetched.reserve(size_t(first.size()));
    for (const TRow& row : first) {
        auto rec = std::make_unique<TRecord>();
        rec->original = row;
        rec->current = row;
        m_view.append(rec.get());
        m_fetched.push_back(std::move(rec));
    }
    m_viewFetched = int(m_view.size());
    if (!m_quiet)
        endResetModel();
}

void TClientDataSet::close()
{
    if (!m_quiet)
        beginResetModel();
    m_query.reset();
    if (m_reader)
        m_reader->close();
    m_reader.reset();
    m_fields.clear();
    m_table.clear();
    m_insertKey.reset();
    m_open = false;
    m_pending = nullptr;
    m_changes.clear();
    m_view.clear();
    m_viewFetched = 0;
    m_fetched.clear();
    m_added.clear();
    if (!m_quiet)
        endResetModel();
}

int TClientDataSet::fieldIndex(const QString& name) const
{
    for (int i = 0; i < m_fields.size(); ++i)
        if (m_fields[i].Name.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

void TClientDataSet::checkOpen() const
{
    if (!m_open)
        throw TError(QStringLiteral("Cannot perform this operation on a closed dataset"));
}

void TClientDataSet::checkWritable() const
{
    checkOpen();
    if (m_readOnly)
        throw TError(QStringLiteral("Cannot modify a read-only dataset"));
}

TClientDataSet::TRecord& TClientDataSet::recordAt(int row) const
{
    if (row < 0 || row >= m_view.size())
        throw TError(QStringLiteral("List index out of bounds (%1)").arg(row));
    return *m_view[row];
}

QVariant TClientDataSet::value(int row, int field) const
{
    if (row < 0 || row >= m_view.size() || field < 0 || field >= m_fields.size())
        return {};
    return m_view[row]->current.value(field);
}

QString TClientDataSet::fieldText(int row, int field) const
{
    return FieldText(value(row, field));
}

TClientDataSet::TRowStatus TClientDataSet::rowStatus(int row) const
{
    const TRecord& rec = recordAt(row);
    if (&rec == m_pending)
        return TRowStatus::Pending;
    switch (rec.change) {
    case TChange::Modified: return TRowStatus::Modified;
    case TChange::Inserted: return TRowStatus::Inserted;
    default: return TRowStatus::Unmodified;
    }
}

int TClientDataSet::appendRow()
{
    checkWritable();
    if (m_pending)
        post();
    auto rec = std::make_unique<TRecord>();
    rec->original = TRow(m_fields.size());
    rec->current = rec->original;
    const int row = int(m_view.size());
    if (!m_quiet)
        beginInsertRows({}, row, row);
    m_pending = rec.get();
    m_view.append(m_pending);
    m_added.push_back(std::move(rec));
    if (!m_quiet)
        endInsertRows();
    return row;
}

void TClientDataSet::setFieldText(int row, int field, const QString& text)
{
    checkWritable();
    recordAt(row);
    if (field < 0 || field >= m_fields.size())
        throw TError(QStringLiteral("Field index out of range (%1)").arg(field));
    setFieldValue(row, field, FieldValueFromText(m_fields[field], text));
}

void TClientDataSet::setFieldValue(int row, int field, const QVariant& value)
{
    checkWritable();
    TRecord& rec = recordAt(row);
    if (field < 0 || field >= m_fields.size())
        throw TError(QStringLiteral("Field index out of range (%1)").arg(field));
    rec.current[field] = value;
    const bool first = &rec != m_pending && rec.change == TChange::None;
    if (first) {
        rec.change = TChange::Modified;
        m_changes.append(&rec);
    }
    if (!m_quiet) {
        const QModelIndex i = index(row, field);
        emit dataChanged(i, i, {Qt::DisplayRole, Qt::EditRole});
        if (first)
            emit headerDataChanged(Qt::Vertical, row, row);
    }
}

void TClientDataSet::post()
{
    if (!m_pending)
        return;
    m_pending->change = TChange::Inserted;
    m_changes.append(m_pending);
    m_pending = nullptr;
    if (!m_quiet)
        emit headerDataChanged(Qt::Vertical, int(m_view.size()) - 1, int(m_view.size()) - 1);
}

void TClientDataSet::dropRecord(TRecord* rec)
{
    const auto it = std::find_if(m_added.rbegin(), m_added.rend(),
                                 [rec](const std::unique_ptr<TRecord>& r) { return r.get() == rec; });
    if (it != m_added.rend())
        m_added.erase(std::next(it).base());
}

void TClientDataSet::forgetChange(TRecord* rec)
{
    m_changes.removeOne(rec);
}

void TClientDataSet::cancel()
{
    if (!m_pending)
        return;
    const int row = int(m_view.size()) - 1;
    if (!m_quiet)
        beginRemoveRows({}, row, row);
    m_view.removeLast();
    dropRecord(std::exchange(m_pending, nullptr));
    if (!m_quiet)
        endRemoveRows();
}

void TClientDataSet::deleteRow(int row)
{
    checkWritable();
    TRecord* rec = &recordAt(row);
    if (rec == m_pending) {
        cancel();
        return;
    }
    if (!m_quiet)
        beginRemoveRows({}, row, row);
    m_view.removeAt(row);
    if (row < m_viewFetched)
        --m_viewFetched;
    forgetChange(rec);
    if (rec->change == TChange::Inserted) {
        dropRecord(rec);
    } else {
        rec->change = TChange::Deleted;
        m_changes.append(rec);
    }
    if (!m_quiet)
        endRemoveRows();
}

QStringList TClientDataSet::ApplyUpdates()
{
    if (!m_open)
        return {};
    post();
    QStringList errors;
    const QList<TRecord*> todo = m_changes;
    if (todo.isEmpty())
        return errors;
    for (TRecord* rec : todo) {
        const QString error = applyOne(*rec);
        if (!error.isEmpty()) {
            errors << error;
            continue;
        }
        forgetChange(rec);
        if (rec->change == TChange::Deleted) {
            rec->change = TChange::None;
            rec->gone = true;
            rec->original.clear();
            rec->current.clear();
            dropRecord(rec);
        } else {
            rec->change = TChange::None;
            rec->original = rec->current;
        }
    }
    if (!m_quiet && errors.size() < todo.size() && !m_view.isEmpty()) {
        emit headerDataChanged(Qt::Vertical, 0, int(m_view.size()) - 1);   // row states changed
        if (std::exchange(m_restored, false))
            emit dataChanged(index(0, 0), index(int(m_view.size()) - 1, int(m_fields.size()) - 1));
    }
    m_restored = false;
    return errors;
}

QString TClientDataSet::applyOne(TRecord& rec)
{
    const char* what = rec.change == TChange::Inserted   ? "Insert"
                       : rec.change == TChange::Modified ? "Update"
                                                         : "Delete";
    const auto failed = [what](const QString& why) -> QString {
        return QLatin1String(what) + QStringLiteral(" failed: ") + why;
    };
    QSqlDatabase db = m_session.db();
    if (!db.isOpen())
        return failed(QStringLiteral("Not connected"));
    const QSqlDriver* driver = db.driver();
    const bool sqlite = driver->dbmsType() == QSqlDriver::SQLite;
    const QString& table = m_table;

    QVariantList binds;
    const auto bindable = [driver](const QVariant& v) { return bindValue(v, driver); };
    const auto where = [&]() -> QString {
        QStringList terms;
        for (int c = 0; c < m_fields.size(); ++c) {
            const QString name = QuoteName(driver, m_fields[c].Name);
            if (isNull(rec.original.value(c))) {
                terms << name + QStringLiteral(" IS NULL");
            } else {
                terms << name + QStringLiteral(" = ?");
                binds << bindable(rec.original[c]);
            }
        }
        return QStringLiteral(" WHERE ") + terms.join(QStringLiteral(" AND "));
    };

    QString sql;
    if (rec.change == TChange::Inserted) {
        QStringList names, marks;
        for (int c = 0; c < m_fields.size(); ++c) {
            if (isNull(rec.current.value(c)))
                continue;   // the column's default applies
            names << QuoteName(driver, m_fields[c].Name);
            marks << QStringLiteral("?");
            binds << bindable(rec.current[c]);
        }
        sql = QStringLiteral("INSERT INTO ") + table;
        if (!names.isEmpty())
            sql += QStringLiteral(" (") + names.join(QStringLiteral(", ")) + QStringLiteral(") VALUES (")
                   + marks.join(QStringLiteral(", ")) + u')';
        else if (driver->dbmsType() == QSqlDriver::MySqlServer)
            sql += QStringLiteral(" () VALUES ()");
        else
            sql += QStringLiteral(" DEFAULT VALUES");
        if (!m_insertKey)
            m_insertKey = FindInsertedRowKey(db, table, m_fields);
        sql += m_insertKey->returningClause(db, m_fields);
    } else if (rec.change == TChange::Modified) {
        QStringList sets;
        for (int c = 0; c < m_fields.size(); ++c) {
            if (sameValue(rec.original.value(c), rec.current.value(c)))
                continue;
            sets << QuoteName(driver, m_fields[c].Name) + QStringLiteral(" = ?");
            binds << bindable(rec.current[c]);
        }
        if (sets.isEmpty())
            return {};   // edited back to what it was: nothing to write
        sql = QStringLiteral("UPDATE ") + table + QStringLiteral(" SET ") + sets.join(QStringLiteral(", "));
        sql += where();
    } else {
        sql = QStringLiteral("DELETE FROM ") + table + where();
    }

    const bool transactions = driver->hasFeature(QSqlDriver::Transactions);
    if (transactions && !db.transaction())
        return failed(db.lastError().text().trimmed());
    QString error;
    int affected = -1;
    QVariantList storedKey;   // of an inserted row, to read back what the database stored
    {
        QSqlQuery q(db);
        bool ran = q.prepare(sql);
        if (ran) {
            for (const QVariant& b : std::as_const(binds))
                q.addBindValue(b);
            ran = q.exec();
        }
        if (ran) {
            affected = q.numRowsAffected();
            if (affected == 1 && rec.change == TChange::Inserted)
                storedKey = insertedKey(rec, q);
        } else {
            error = q.lastError().text().trimmed();
            if (error.isEmpty())
                error = QStringLiteral("the database refused the change");
        }
    }
    if (error.isEmpty() && affected != 1) {
        if (affected < 0)
            error = QStringLiteral("the database did not tell how many rows it changed");
        else if (affected == 0)
            error = rec.change == TChange::Inserted
                        ? QStringLiteral("no row was inserted")
                        : QStringLiteral("the row was changed or deleted by another user");
        else
            error = QStringLiteral("%1 rows would be %2")
                        .arg(affected)
                        .arg(rec.change == TChange::Inserted   ? QStringLiteral("inserted")
                             : rec.change == TChange::Modified ? QStringLiteral("changed")
                                                               : QStringLiteral("deleted"));
        if (!transactions && affected != 0)
            error += QStringLiteral(", and this database cannot undo it");
    }
    if (!error.isEmpty()) {
        if (transactions)
            db.rollback();
        return failed(error);
    }
    if (transactions && !db.commit()) {
        error = db.lastError().text().trimmed();
        db.rollback();
        return failed(error);
    }
    if (!storedKey.isEmpty())
        readStored(rec, storedKey);
    return {};
}

QVariantList TClientDataSet::insertedKey(const TRecord& rec, QSqlQuery& insert) const
{
    const TInsertedRowKey& key = *m_insertKey;
    const auto lastId = [&insert]() -> QVariantList {
        const QVariant id = insert.lastInsertId();
        if (!id.isValid() || id.isNull())
            return {};
        return {id};
    };
    if (key.kind == TInsertedRowKey::TKind::RowId)
        return lastId();
    if (key.kind != TInsertedRowKey::TKind::Fields)
        return {};
    QVariantList out;
    if (key.returning) {
        if (!insert.next())
            return {};
        for (int i = 0; i < key.fields.size(); ++i)
            out << insert.value(i);
        return out;
    }
    for (int f : key.fields) {
        if (!isNull(rec.current.value(f))) {
            out << bindValue(rec.current[f], insert.driver());
        } else if (f == key.autoField) {
            const QVariantList id = lastId();
            if (id.isEmpty())
                return {};
            out << id;
        } else {
            return {};   // a default the database chose and does not tell
        }
    }
    return out;
}

void TClientDataSet::readStored(TRecord& rec, const QVariantList& key)
{
    try {
        TQuery q(m_session, TQuery::TScan::None);
        q.setSQL({QStringLiteral("select * from"), m_table,
                  m_insertKey->whereClause(m_session.db(), m_fields).trimmed()});
        q.setBinds(key);
        q.open();
        const TRowPacket rows = q.fetch(2);
        if (rows.size() == 1 && rows[0].size() == m_fields.size()) {
            rec.current = rows[0];
            m_restored = true;
        }
    } catch (const TError&) {
        // The row stays as it was posted; the database has it all the same.
    }
}

void TClientDataSet::rebuildView()
{
    m_view.clear();
    for (const auto& rec : m_fetched)
        if (!rec->gone && rec->change != TChange::Deleted)
            m_view.append(rec.get());
    m_viewFetched = int(m_view.size());
    for (const auto& rec : m_added)
        if (!rec->gone && rec->change != TChange::Deleted)
            m_view.append(rec.get());
}

void TClientDataSet::CancelUpdates()
{
    if (!m_open)
        return;
    if (!m_quiet)
        beginResetModel();
    if (m_pending)
        dropRecord(std::exchange(m_pending, nullptr));
    for (TRecord* rec : std::as_const(m_changes)) {
        if (rec->change == TChange::Inserted) {
            dropRecord(rec);
        } else {
            rec->current = rec->original;
            rec->change = TChange::None;
        }
    }
    m_changes.clear();
    rebuildView();
    if (!m_quiet)
        endResetModel();
}

void TClientDataSet::setNotifications(bool on)
{
    if (!on) {
        if (m_quiet++ == 0)
            beginResetModel();
    } else if (m_quiet > 0 && --m_quiet == 0) {
        endResetModel();
    }
}

int TClientDataSet::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_view.size());
}

int TClientDataSet::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_fields.size());
}

QVariant TClientDataSet::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.column() >= m_fields.size())
        return {};
    if (role == Qt::TextAlignmentRole) {
        const bool number = IsNumericFieldType(m_fields[index.column()].DataType);
        return int((number ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter);
    }
    if (role != Qt::DisplayRole && role != Qt::EditRole && role != Qt::ToolTipRole)
        return {};
    const QVariant v = value(index.row(), index.column());
    if (role != Qt::EditRole && !isNull(v)
        && (v.metaType().id() == QMetaType::QByteArray || isBinaryType(m_fields[index.column()].DataType)))
        return QStringLiteral("(BLOB)");
    QString text = FieldText(v);
    if (role == Qt::DisplayRole) {
        // One line per cell; the memo viewer shows the whole text.
        if (text.size() > 256)
            text = text.left(256) + QChar(0x2026);
        text.replace(QLatin1Char('\n'), QChar(0x21B5)).remove(QLatin1Char('\r'));
    }
    return text;
}

QVariant TClientDataSet::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole) {
        if (section >= 0 && section < m_fields.size())
            return m_fields[section].Name;
        return {};
    }
    // The row indicator: "*" for a new row, "~" for a changed one.
    if (orientation == Qt::Vertical && role == Qt::DisplayRole && section >= 0
        && section < rowCount()) {
        switch (rowStatus(section)) {
        case TRowStatus::Inserted:
        case TRowStatus::Pending:
            return QStringLiteral("*");
        case TRowStatus::Modified:
            return QStringLiteral("~");
        case TRowStatus::Unmodified:
            break;
        }
        return QString::number(section + 1);
    }
    return QAbstractTableModel::headerData(section, orientation, role);
}

Qt::ItemFlags TClientDataSet::flags(const QModelIndex& index) const
{
    Qt::ItemFlags f = QAbstractTableModel::flags(index);
    if (index.isValid() && m_open && !m_readOnly)
        f |= Qt::ItemIsEditable;
    return f;
}

bool TClientDataSet::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (!index.isValid() || role != Qt::EditRole)
        return false;
    try {
        setFieldText(index.row(), index.column(), value.toString());
        return true;
    } catch (const TError& e) {
        emit editRefused(e.message());
        return false;
    }
}

bool TClientDataSet::canFetchMore(const QModelIndex& parent) const
{
    return !parent.isValid() && m_open && m_query && !m_query->eof();
}

void TClientDataSet::fetchMore(const QModelIndex& parent)
{
    if (!canFetchMore(parent))
        return;
    QString error;
    const TRowPacket rows = m_query->fetch(TQuery::PacketRecords, &error);
    if (!rows.isEmpty()) {
        // Before the rows added here, which stay at the end.
        const int at = m_viewFetched;
        const int n = int(rows.size());
        if (!m_quiet)
            beginInsertRows({}, at, at + n - 1);
        m_view.insert(at, n, nullptr);
        for (int i = 0; i < n; ++i) {
            auto rec = std::make_unique<TRecord>();
            rec->original = rows[i];
            rec->current = rows[i];
            m_view[at + i] = rec.get();
            m_fetched.push_back(std::move(rec));
        }
        m_viewFetched += n;
        if (!m_quiet)
            endInsertRows();
    }
    if (!error.isEmpty())
        emit fetchFailed(error);
}

} // namespace quillmark
