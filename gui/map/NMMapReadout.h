#ifndef NMMAPREADOUT_H
#define NMMAPREADOUT_H

#include <QHash>
#include <QList>
#include <QPair>
#include <QSharedPointer>
#include <QString>

class QObject;
class NMLayer;
class NMLayerModel;
class NMSqlTableModel;

/*! \brief What the map tells of the point under the mouse and of a picked record: the pixel
 *  read-out over the visible image layers (with the legend value of an indexed legend's record)
 *  and the rows of the attribute display.
 *
 *  The queries over an SQL table model are prepared once per model; they go with the model, when
 *  its columns change, or before its layer's connection is closed (forget).
 */
class NMMapReadout
{
public:
    /*! \a context holds the connections that drop a model's queries with the model. */
    explicit NMMapReadout(QObject* context);
    ~NMMapReadout();

    /*! The pixel label's text for \a world over the visible image layers of \a layers, top
     *  first; empty when no layer shows a pixel there. */
    QString pixelReadout(NMLayerModel* layers, double* world);
    /*! \a valueText, the value of an indexed legend's pixel, replaced by its record's legend
     *  value; unchanged when it names no record. */
    QString legendValueText(NMLayer* layer, const QString& valueText);
    /*! The rows (name, value) that show the record \a cellId of \a layer. */
    QList<QPair<QString, QString>> recordRows(NMLayer* layer, long long cellId);
    /*! Drops the queries over \a model, whose connection is about to close. */
    void forget(const QObject* model);

private:
    struct TableLookup;
    /*! The lookups over \a model, made on first use. */
    TableLookup& tableLookup(NMSqlTableModel* model);

    QObject* mContext;
    QHash<const QObject*, QSharedPointer<TableLookup>> mTableLookups;

    Q_DISABLE_COPY(NMMapReadout)
};

#endif
