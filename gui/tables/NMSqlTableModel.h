#ifndef NMSQLTABLEMODEL_H
#define NMSQLTABLEMODEL_H

#include <QSqlDatabase>
#include <QSqlTableModel>

/*! \brief The editable item model of one SQL table shown in the desktop program; it keeps the
 *  file name of the table's database, names the column that identifies the rows, shows blobs
 *  as "BLOB" (or as geometry in a column named Geometry) and aligns numbers right.
 */
class NMSqlTableModel : public QSqlTableModel
{
    Q_OBJECT
public:
    explicit NMSqlTableModel(QObject* parent = nullptr, QSqlDatabase db = QSqlDatabase());

    void setDatabaseName(const QString& name) { mDatabaseName = name; }
    QString getDatabaseName() const { return mDatabaseName; }

    /*! The table's primary key column (the first one in the table for a key of several
     *  columns), else the first column; empty while no table is set. */
    QString getNMPrimaryKey() const;

    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

private:
    bool isGeometryColumn(int column) const;

    QString mDatabaseName;

    Q_DISABLE_COPY(NMSqlTableModel)
};

#endif
