#ifndef NMMODELLAYOUTFILE_H
#define NMMODELLAYOUTFILE_H

#include <functional>

#include <QColor>
#include <QDataStream>
#include <QList>
#include <QMap>
#include <QPointF>
#include <QString>
#include <QStringList>

class QDomDocument;
class QGraphicsItem;
class QGraphicsProxyWidget;
class QIODevice;
class QWidget;
class NMAggregateComponentItem;
class NMComponentLinkItem;
class NMIterableComponent;
class NMLogger;
class NMModelController;
class NMModelScene;
class NMProcess;
class NMProcessComponentItem;

/*! \brief The layout file (ovg) of a model: how the canvas shows the components of the model
 *  file beside it. The writer puts the records of canvas items into a stream and their
 *  components into the model document; the reader rebuilds the items of components that the
 *  model reader has made already, in two passes over the stream: the items first, then the
 *  members of the groups and the links between the items.
 *
 *  The stream is big-endian, in the record forms of Qt 5.0 after its header; a record is the
 *  item's type code followed by its body (the items' stream operators).
 */
class NMModelLayoutFile
{
public:
    /*! The canvas the items are read onto and written from, and what the reader asks of it. */
    struct Canvas
    {
        NMModelScene* scene = nullptr;
        NMModelController* controller = nullptr;
        NMIterableComponent* root = nullptr;
        // the logger of the model documents' serialiser
        NMLogger* logger = nullptr;
        // logs an error message of the reader or writer
        std::function<void(const QString&)> logError;
        // the parent of the reader's message boxes
        QWidget* dialogParent = nullptr;
        // shows the run of a process on its item
        std::function<void(NMProcess*, NMProcessComponentItem*)> connectProcess;
        // shows what an aggregate does on its group item
        std::function<void(NMIterableComponent*, NMAggregateComponentItem*)> connectGroup;
        // embeds the view of the parameter table of that name at a position; null for none
        std::function<QGraphicsProxyWidget*(const QString&, const QPointF&)> embedTable;
        // takes an embedded table out again with its component and table object
        std::function<void(QGraphicsProxyWidget*)> dropTable;
        // takes a link out of its items' lists and off the scene
        std::function<void(NMComponentLinkItem*)> dropLink;
    };

    /*! \a context starts every logged message (the canvas's class name). */
    NMModelLayoutFile(Canvas canvas, QString context);

    /*! The name of the component an item stands for: a process or group item's title, a table
     *  view's object name; empty for other items. */
    static QString itemName(const QGraphicsItem* item);

    /*! Writes the identifier and the program version, then switches to the record forms. */
    static void writeHeader(QDataStream& ovg);
    /*! Reads the header in the record forms and returns the file version; a stream without
     *  identifier starts over at its first byte as version 0.91. */
    static double readHeader(QDataStream& ovg);
    /*! Record writers for items that are not drawn yet (a generated layout). */
    static void writeProcessRecord(QDataStream& ovg, const QString& name, const QPointF& pos, bool isDataBuffer);
    static void writeGroupRecord(QDataStream& ovg, const QString& name, const QPointF& pos, const QColor& colour,
                                 const QStringList& members);
    static void writeTableRecord(QDataStream& ovg, const QString& name, const QPointF& pos);

    /*! Writes both files of a pair through temporary files beside them: a file replaces its old
     *  one only when both were written whole. Empty on success, else the failure as it is
     *  logged. Touches nothing but its arguments, so it runs in any thread. */
    static QString writeModelFilePair(const QString& base, const QByteArray& model, const QByteArray& layout);

    /*! Writes the layout stream of \a items to \a device and their components, with the root
     *  when \a saveRoot, into \a doc. */
    void write(const QList<QGraphicsItem*>& items, QIODevice& device, QDomDocument& doc, bool saveRoot);
    /*! The record (a process item's followed by its links to other saved items) and the
     *  component of one item. */
    void writeItem(QGraphicsItem* item, QDataStream& ovg, QDomDocument& doc, QList<NMComponentLinkItem*>& writtenLinks,
                   const QStringList& savecomps);

    /*! Rebuilds the items of \a ovg, names translated through \a nameRegister; with \a moveTo the
     *  read items are centred on that point and join the group of their components' host.
     *  False when the stream was refused or stopped at an unknown record. */
    bool read(QDataStream& ovg, QMap<QString, QString> nameRegister, const QPointF* moveTo);

private:
    struct Reading;

    // the first pass: the items of the records
    bool readItems(QDataStream& ovg, Reading& r);
    void readLabel(QDataStream& ovg, Reading& r);
    void readTable(QDataStream& ovg, Reading& r);
    void readProcessItem(QDataStream& ovg, Reading& r);
    void readGroupItem(QDataStream& ovg, Reading& r);
    // the second pass: the members of the groups and the links between the items
    bool readGroupsAndLinks(QDataStream& ovg, Reading& r);
    void readGroupMembers(QDataStream& ovg, Reading& r);
    void readLink(QDataStream& ovg, Reading& r);
    // after the passes
    void collapseGroups(const Reading& r);
    void moveImported(const Reading& r, const QPointF& target);
    /*! Takes out what the read made so far, after a read error. */
    void refuse(Reading& r);

    Canvas mCanvas;
    QString mContext;
};

#endif
