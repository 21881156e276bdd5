// Model files on the canvas: the layout stream and its readers of old versions, saving and loading
// model file pairs, saving parts of a model, auto-save, and a saved model run by the engine.
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <iterator>
#include <memory>
#include <vector>

#include <QAction>
#include <QBuffer>
#include <QDir>
#include <QDomDocument>
#include <QFile>
#include <QFileInfo>
#include <QGraphicsProxyWidget>
#include <QGraphicsTextItem>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProcess>
#include <QRegularExpression>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTextStream>
#include <QThreadPool>

#include <gtest/gtest.h>

#include "gdal_priv.h"

#include "NMCanvasTestSupport.h"
#include "NMUnprivileged.h"
#include "NMDialogTestSupport.h"
#include "NMGlobalHelper.h"
#include "NMItkDataObjectWrapper.h"
#include "NMModelController.h"
#include "NMParameterTable.h"
#include "NMProcess.h"
#include "NMProcessFactory.h"
#include "NMSequentialIterComponent.h"
#include "ORVANEMainWin.h"

using nmcanvastest::addGroup;
using nmdesktoptest::NMScriptedDialogs;

namespace
{
/** One record of a layout stream as the tests compare them. */
struct Record
{
    // Holds the type() value that opens a record and decides which of the other fields get filled.
    // Fields that a record kind does not carry keep their defaults, so a link has pos (0, 0) and a
    // free label has flag false and an invalid colour.
    qint32 code = 0;
    QString name;
    QPointF pos;
    bool flag = false;      // data buffer, collapsed or dynamic
    // For a link this holds three entries, not one: the target's name, then the output and input
    // index as text, for example "ImageWriter", "-1", "-1". A label inside a group appears here as
    // "label:" plus its text, which keeps it apart from a member component of the same name.
    QStringList members;    // a group's entries; a link's target
    QColor colour;
};

/** The header and records of a layout stream of the current version. */
bool readRecords(const QByteArray& bytes, QString& identifier, double& version, QList<Record>& records)
{
    // Parses the layout independently of the canvas's own reader, so a mistake made by both writer
    // and reader can't hide in a round trip. The records have no length field; the fields must be
    // taken in the exact order and type they were written, or what follows is misread.
    QDataStream in(bytes);
    in >> identifier >> version;
    // Set after the header, as the writing side of these tests also does. The stream version
    // governs how Qt classes such as QFont and QColor are encoded, so a different number here
    // would shift the bytes of the records that contain them.
    in.setVersion(13);
    while (!in.atEnd())
    {
        // A new record for every pass: fields that the current kind does not read would otherwise
        // carry values over from the record before.
        Record rec;
        in >> rec.code;
        switch (rec.code)
        {
        case QGraphicsTextItem::Type:
        {
            // Font and colour are read just to move the stream on to the position. The colour goes
            // into a local and not into rec.colour, so a test can't check a free label's colour
            // through the records; the canvas round trip looks at the loaded item instead.
            QFont font;
            QColor colour;
            in >> rec.name >> font >> colour >> rec.pos;
            break;
        }
        case QGraphicsProxyWidget::Type:
            in >> rec.name >> rec.pos;
            break;
        case NMProcessComponentItem::Type:
            in >> rec.name >> rec.pos >> rec.flag;
            break;
        case NMAggregateComponentItem::Type:
        {
            qint32 n = 0;
            in >> rec.name >> rec.pos >> rec.colour >> rec.flag >> n;
            // The status check ends the loop at the first read past the end. A damaged count of,
            // say, two billion then costs one failed read instead of two billion appended entries.
            for (qint32 i = 0; i < n && in.status() == QDataStream::Ok; ++i)
            {
                QString entry;
                in >> entry;
                // A group entry is normally a component's name, but this marker announces a label
                // stored in place: text, font, colour and position follow. Reading the text
                // overwrites the marker in entry, and the prefix is added afterwards, so "group
                // label" ends up as "label:group label".
                if (entry == QLatin1String("TextLabel"))
                {
                    QFont font;
                    QColor colour;
                    QPointF pos;
                    in >> entry >> font >> colour >> pos;
                    entry.prepend(QStringLiteral("label:"));
                }
                rec.members << entry;
            }
            break;
        }
        case NMComponentLinkItem::Type:
        {
            // The stored order is output index, source, input index, target, dynamic flag. The
            // source goes to rec.name and the rest to members, with the target first because the
            // tests build "source>target" from name and members.first().
            qint32 outIdx = 0;
            qint32 inIdx = 0;
            QString target;
            in >> outIdx >> rec.name >> inIdx >> target >> rec.flag;
            rec.members << target << QString::number(outIdx) << QString::number(inIdx);
            break;
        }
        default:
            // Without a length field an unknown record can't be skipped, so parsing ends here.
            // Records read before it stay in the caller's list although the result is false.
            return false;
        }
        records << rec;
    }
    // The loop ends at the end of the data even when the last record was cut short; the status is
    // what tells a complete last record from a partial one.
    return in.status() == QDataStream::Ok;
}

QByteArray fileBytes(const QString& name)
{
    // A file that can't be opened gives the same empty array as an empty file. Tests that compare
    // two results of this helper should therefore also know that the file exists or has content.
    QFile file(name);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

/** The component elements of a model file by their names, each as its text. */
QMap<QString, QString> modelElements(const QString& fileName)
{
    // Text that is not well-formed XML fails the expectation but does not stop the test: the
    // document element is then null, the loop does not run and the caller gets an empty map.
    QDomDocument doc;
    const QByteArray bytes = fileBytes(fileName);
    EXPECT_TRUE(doc.setContent(bytes)) << fileName.toStdString();
    QMap<QString, QString> elements;
    // Walks the direct children of the document element, so nested Property and Process elements
    // stay part of their component's text. The map sorts by name, which makes files with
    // differently ordered elements comparable; of two elements with the same name the later one
    // would win.
    for (QDomElement e = doc.documentElement().firstChildElement(); !e.isNull(); e = e.nextSiblingElement())
    {
        QString text;
        QTextStream out(&text);
        e.save(out, 1);
        elements.insert(e.attribute(QStringLiteral("name")), text);
    }
    return elements;
}

/** A float GeoTIFF of 60 x 40 pixels. */
void writeImage(const QString& file)
{
    // The ASSERTs below return from this helper alone, not from the test that called it. A caller
    // notices a missing image later, when the run or the pixel check fails.
    GDALAllRegister();
    GDALDriver* driver = GetGDALDriverManager()->GetDriverByName("GTiff");
    ASSERT_NE(driver, nullptr);
    GDALDataset* ds = driver->Create(file.toUtf8().constData(), 60, 40, 1, GDT_Float32, nullptr);
    ASSERT_NE(ds, nullptr);
    // Origin x, pixel width, row rotation, origin y, column rotation, pixel height. The negative
    // height makes rows run from north to south, with square pixels of 30 units.
    double transform[6] = {350000.0, 30.0, 0.0, 5800000.0, 0.0, -30.0};
    ds->SetGeoTransform(transform);
    std::vector<float> values(60 * 40);
    for (std::size_t i = 0; i < values.size(); ++i)
    {
        // The values run from -3.5 (i = 0) to 12.5 (i = 16) and repeat. Since 60 is not a multiple
        // of 17, rows start at different values: row 1 begins with 60 % 17 = 9, so 5.5. Multiples
        // of one half are exact in float, which lets the tests compare doubled results with ==.
        values[i] = static_cast<float>(i % 17) - 3.5F;
    }
    EXPECT_EQ(ds->GetRasterBand(1)->RasterIO(GF_Write, 0, 0, 60, 40, values.data(), 60, 40, GDT_Float32, 0, 0),
              CE_None);
    // Closing writes out what GDAL still holds in its cache and frees the dataset. Without it the
    // file could be incomplete when the model or the engine reads it.
    GDALClose(ds);
}

std::vector<double> readPixels(const QString& file)
{
    // An image that does not open yields an empty vector, not a test failure. Callers check the
    // size against 60 * 40 or against another run first, because two empty results would compare
    // equal.
    std::vector<double> values;
    GDALDataset* ds = static_cast<GDALDataset*>(GDALOpen(file.toUtf8().constData(), GA_ReadOnly));
    if (ds == nullptr)
    {
        return values;
    }
    const int cols = ds->GetRasterXSize();
    const int rows = ds->GetRasterYSize();
    // The cast comes before the multiplication, so the product is formed in size_t and not in int.
    values.resize(static_cast<std::size_t>(cols) * rows);
    // Band 1 is read as doubles whatever the file stores; GDAL converts. Widening float to double
    // loses nothing, so values that were equal in the file stay equal here.
    EXPECT_EQ(ds->GetRasterBand(1)->RasterIO(GF_Read, 0, 0, cols, rows, values.data(), cols, rows, GDT_Float64, 0, 0),
              CE_None);
    GDALClose(ds);
    return values;
}

using nmcanvastest::modelField;

/** The save button of \a canvas's header bar. */
QPushButton* saveButton(NMModelViewWidget* canvas)
{
    // Looks the button up by object name and returns null when there is none. The tests
    // dereference the result directly, so renaming the button in the canvas has to be followed
    // here.
    return canvas->findChild<QPushButton*>(QStringLiteral("saveModelButton"));
}

} // namespace

/** A canvas on which the tests build models as the palette, the link tool and grouping do. */
class NMModelFileTest : public nmcanvastest::NMPluginCanvasTest
{
protected:
    void SetUp() override
    {
        NMPluginCanvasTest::SetUp();
        ASSERT_TRUE(dir.isValid());
        // From here on the workspace is the temporary folder, so whatever the canvas writes to its
        // workspace disappears with the fixture. The assertion before it keeps the setting from
        // taking the path of a folder that was not created.
        ctrl->updateSettings(QStringLiteral("Workspace"), dir.path());
        // the folder is entered by the unprivileged user of the permission cases
        QFile::setPermissions(dir.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
                                              | QFileDevice::ReadGroup | QFileDevice::WriteGroup
                                              | QFileDevice::ExeGroup | QFileDevice::ReadOther
                                              | QFileDevice::WriteOther | QFileDevice::ExeOther);
    }

    void TearDown() override
    {
        // Auto-saves run on the global thread pool. They have to end before the canvas and the
        // temporary folder go away, or a worker could still be using them.
        QThreadPool::globalInstance()->waitForDone();
        NMCanvasTest::TearDown();
    }

    // Joins the name to the temporary folder without checking that such a file exists, so it
    // serves for files still to be written as well.
    QString path(const QString& name) const { return dir.filePath(name); }


    NMProcessComponentItem* create(const QString& kind, const QPointF& pos)
    {
        // The item's title is the component's unique name: the first "DataBuffer" dropped keeps
        // the name, the next ones become "DataBuffer1", "DataBuffer2" and so on. Many expectations
        // below rely on that numbering and so on the order of the create() calls.
        return nmcanvastest::dropComponent(scene, kind, pos);
    }

    /** A link drawn with the link tool. */
    NMComponentLinkItem* link(NMProcessComponentItem* from, NMProcessComponentItem* to)
    {
        // The signal is emitted by hand after the item is made, since it is what announces a
        // finished link. drawModel() without its buffer sets no InputComponents at all, so the
        // inputs of kernel and writer in those runs come from links made here.
        NMComponentLinkItem* l = nmcanvastest::addLink(scene, from, to);
        emit scene->linkItemCreated(l);
        return l;
    }

    /** A new aggregate below the host of the first member that takes over the members, with its
     *  group item around theirs, as grouping makes them. */
    NMAggregateComponentItem* group(const QString& name, const QList<QGraphicsItem*>& members)
    {
        // Works in two halves: first the components move into the new aggregate, then the graphics
        // items move into its group item. The first member decides both the host and the parent
        // group, so the members passed in must share one host and one group.
        auto* aggr = new NMSequentialIterComponent();
        aggr->setObjectName(name);
        aggr->setDescription(name);
        NMModelComponent* first = widget->componentFromItem(members.first());
        NMIterableComponent* host = first->getHostComponent();
        // The controller returns the name it really gave the component. The expectation catches a
        // name that is already taken, which would leave the group item below titled with a name
        // that belongs to another component.
        EXPECT_EQ(ctrl->addComponent(aggr, host), name);
        for (QGraphicsItem* member : members)
        {
            NMModelComponent* comp = widget->componentFromItem(member);
            // Taken out of the old host before it is added to the new one, so that the component
            // is not listed under two hosts at once.
            comp->getHostComponent()->removeModelComponent(comp->objectName());
            aggr->addModelComponent(comp);
        }
        // Null when the first member lies free on the canvas. Otherwise the parent is cast without
        // a check, so the items must be direct members of a group item.
        auto* parentGroup = members.first()->parentItem() != nullptr
                                ? static_cast<NMAggregateComponentItem*>(members.first()->parentItem())
                                : nullptr;
        for (QGraphicsItem* member : members)
        {
            if (parentGroup != nullptr)
            {
                // Members leave the old group item first; addGroup() then puts them into the new
                // one, which itself goes into the old parent. With "Inner" and "DataBuffer2" at
                // the top level there is no parent and this step is skipped.
                parentGroup->removeFromGroup(member);
            }
        }
        NMAggregateComponentItem* g = addGroup(scene, name, members, parentGroup);
        g->updateDescription(name);
        return g;
    }

    QGraphicsTextItem* label(const QString& text, const QPointF& pos, NMAggregateComponentItem* in = nullptr)
    {
        // The caller gives up ownership: either the group or the scene takes the label. The
        // position is set while the label has no parent, so pos counts in scene coordinates in
        // both cases.
        auto* l = new QGraphicsTextItem(text);
        l->setPos(pos);
        l->setDefaultTextColor(Qt::darkGreen);
        if (in != nullptr)
        {
            in->addToGroup(l);
        }
        else
        {
            scene->addItem(l);
        }
        return l;
    }

    /** The layout stream and model document of \a items. */
    QByteArray exportBytes(NMModelViewWidget* w, const QList<QGraphicsItem*>& items, QDomDocument& doc,
                           bool root = false)
    {
        // Exports to memory, which lets a test look at the bytes without a file pair. The local
        // buffer hides the fixture member of the same name. With root left at false the root
        // component is kept out of the document.
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        w->exportModel(items, buffer, doc, root);
        return buffer.data();
    }

    /** The process items, groups and labels of \a s by name (labels by their text). */
    static QMap<QString, QGraphicsItem*> itemsByName(NMModelScene* s)
    {
        // scene->items() also lists the children of open groups, so grouped members appear beside
        // free ones. Members of a collapsed group do not: the nested-group test finds nothing but
        // "Outer". Parameter tables are proxy widgets and are left out too. The map is sorted, so
        // two canvases can be compared by keys().
        QMap<QString, QGraphicsItem*> named;
        for (QGraphicsItem* item : s->items())
        {
            if (item->type() == NMProcessComponentItem::Type)
            {
                named.insert(static_cast<NMProcessComponentItem*>(item)->getTitle(), item);
            }
            else if (item->type() == NMAggregateComponentItem::Type)
            {
                named.insert(static_cast<NMAggregateComponentItem*>(item)->getTitle(), item);
            }
            else if (item->type() == QGraphicsTextItem::Type)
            {
                // The prefix keeps a label from replacing a component whose name equals its text.
                // Two labels with the same text would still share one entry, so tests give their
                // labels different texts.
                named.insert(QStringLiteral("label:") + static_cast<QGraphicsTextItem*>(item)->toPlainText(), item);
            }
        }
        return named;
    }

    /** Every link of \a s as "source>target", with "*" when dynamic. */
    static QStringList links(NMModelScene* s)
    {
        QStringList all;
        for (QGraphicsItem* item : s->items())
        {
            if (item->type() == NMComponentLinkItem::Type)
            {
                auto* l = static_cast<NMComponentLinkItem*>(item);
                all << l->sourceItem()->getTitle() + QStringLiteral(">") + l->targetItem()->getTitle()
                           + (l->getIsDynamic() ? QStringLiteral("*") : QString());
            }
        }
        // The scene returns items in stacking order, which differs between a drawn and a loaded
        // canvas. Sorting makes the lists comparable; expected lists in the tests have to be in
        // the same sorted order.
        all.sort();
        return all;
    }

    static QString parentTitle(QGraphicsItem* item)
    {
        // Gives an empty string for an item without a parent and for one whose parent is not a
        // group. The function is static so that expectShownWhole() can take it as a plain function
        // pointer.
        QGraphicsItem* parent = item->parentItem();
        return parent != nullptr && parent->type() == NMAggregateComponentItem::Type
                   ? static_cast<NMAggregateComponentItem*>(parent)->getTitle()
                   : QString();
    }

    /** A fresh canvas of the same size, as a second program window would be. */
    std::unique_ptr<NMModelViewWidget> secondCanvas()
    {
        auto other = std::make_unique<NMModelViewWidget>();
        other->resize(800, 600);
        other->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(other.get()));
        // Shares the fixture's logger, so messages from this canvas land in the same logLines as
        // those of the first one. Tests clear logLines before a load when they need to know which
        // load wrote a message.
        other->setLogger(logger);
        return other;
    }

    /** The reader, the kernel script and the writer (in the group "AggrComp") with a data buffer
     *  that feeds the writer in the second step only; labels free and inside the group. */
    /** Runs the model as the tool bar's play button does; false when it did not start and end. */
    bool runOnCanvas()
    {
        // The slot is reached through an action's signal, so the sender it sees is an action with
        // the play button's object name, just as in the program. The action is a local object and
        // outlives both waits below.
        QAction play(nullptr);
        play.setObjectName(QStringLiteral("ModelPlayButton"));
        QObject::connect(&play, &QAction::triggered, widget.get(), &NMModelViewWidget::executeModel);
        play.trigger();
        // The first wait is for the run to begin, the second for its end. With the second wait
        // alone, a model that had not begun yet would already count as finished and its output
        // would be read too early.
        return QTest::qWaitFor([this] { return ctrl->isModelRunning(); }, 10000)
               && QTest::qWaitFor([this] { return !ctrl->isModelRunning(); }, 60000);
    }

    void drawModel(const QString& input, const QString& output, bool withBuffer = true,
                   const QString& script = QStringLiteral("out = dem * 2 + 1;"))
    {
        // Builds the model that most tests use: a reader outside, kernel and writer inside
        // "AggrComp". The links are drawn before grouping, so the one from the reader ends up
        // crossing the group's border, a case the layout has to keep.
        reader = create(QStringLiteral("ImageReader"), {-300, 0});
        kernel = create(QStringLiteral("MapKernelScript2"), {0, 0});
        writer = create(QStringLiteral("ImageWriter"), {300, 0});
        if (withBuffer)
        {
            buffer = create(QStringLiteral("DataBuffer"), {0, 250});
        }
        link(reader, kernel);
        link(kernel, writer);
        aggr = group(QStringLiteral("AggrComp"), {kernel, writer});
        aggr->setColor(QColor(10, 120, 200, 255));
        label(QStringLiteral("free label"), {-300, -200});
        label(QStringLiteral("group label"), {150, -120}, aggr);

        // Looks up the process behind a component by its unique name. Neither the lookup nor the
        // cast is checked, so the names must be the ones the drops above produced.
        const auto proc = [this](const QString& name) {
            return qobject_cast<NMIterableComponent*>(ctrl->getComponent(name))->getProcess();
        };
        NMProcess* r = proc(QStringLiteral("ImageReader"));
        NMProcess* k = proc(QStringLiteral("MapKernelScript2"));
        NMProcess* w = proc(QStringLiteral("ImageWriter"));
        for (NMProcess* p : {r, k, w})
        {
            // The three processes get the same pixel type and number of dimensions because each
            // hands its image on to the next.
            p->setInputNMComponentType(NMItkDataObjectWrapper::NM_FLOAT);
            p->setOutputNMComponentType(NMItkDataObjectWrapper::NM_FLOAT);
            p->setInputNumDimensions(2);
            p->setOutputNumDimensions(2);
        }
        r->setProperty("FileNames", QStringList{input});
        k->setProperty("KernelScript", QStringList{script});
        // One thread for the kernel, so the canvas run does not depend on how the image is split
        // among threads.
        k->setProperty("NumThreads", 1U);
        k->setProperty("OutputVarName", QStringList{QStringLiteral("out")});
        // One inner list per step, one entry per dimension. A radius of 0 in both directions
        // limits the kernel to the pixel itself, so the script works as a plain formula per pixel.
        k->setProperty("Radius", QVariant::fromValue(QList<QStringList>{{QStringLiteral("0"), QStringLiteral("0")}}));
        k->setProperty("Nodata", QStringList{QStringLiteral("-9999")});
        w->setProperty("FileNames", QStringList{output});
        // The script refers to its input by this user ID: "out = dem * 2 + 1;" has no other source
        // for the name dem. Changing one without the other breaks the runs.
        ctrl->getComponent(QStringLiteral("ImageReader"))->setUserID(QStringLiteral("dem"));
        ctrl->getComponent(QStringLiteral("AggrComp"))->setDescription(QStringLiteral("doubles the heights"));
        if (!withBuffer)
        {
            return;
        }
        // a second step in which the buffer also feeds the writer: a dynamic link
        w->setProperty("InputComponents", QVariant::fromValue(QList<QStringList>{
                                              {QStringLiteral("MapKernelScript2")},
                                              {QStringLiteral("MapKernelScript2"), QStringLiteral("DataBuffer")}}));
        // No link is drawn for the buffer by hand, so this signal is what tells the canvas of the
        // changed inputs. Without it the dynamic link that the stream tests expect would be
        // missing.
        emit w->signalInputChanged(w->getInputComponents());
    }

    QTemporaryDir dir;
    NMProcessComponentItem* reader = nullptr;
    NMProcessComponentItem* kernel = nullptr;
    NMProcessComponentItem* writer = nullptr;
    // Stays null when drawModel() is called without the buffer. This and the other item pointers
    // are unset until drawModel() ran, and the items themselves belong to the scene.
    NMProcessComponentItem* buffer = nullptr;
    NMAggregateComponentItem* aggr = nullptr;
};

// ---------------------------------------------------------------------------------------------
// the layout stream

TEST_F(NMModelFileTest, TheStreamStartsWithItsHeaderAndWritesALinkOnceWhenBothEndsAreSaved)
{
    // Uses the model with the buffer, so one stream contains a free label, a label in a group, a
    // coloured group, a static and a dynamic link.
    drawModel(path("in.tif"), path("out.tif"));
    QDomDocument doc;
    const QByteArray all = exportBytes(widget.get(), scene->items(), doc);

    // the identifier as a byte count and UTF-16, then 0.966, all big-endian
    QByteArray head;
    {
        QDataStream expected(&head, QIODevice::WriteOnly);
        expected.setByteOrder(QDataStream::BigEndian);
        expected << QStringLiteral("ORVANE Model Visualisation File");
    }
    // The identifier has 31 characters of two bytes each, 62 bytes, which is 0x3e. The bytes are
    // written out literally here because a comparison with QDataStream alone would not notice if
    // both sides changed together.
    ASSERT_EQ(all.left(4), QByteArray::fromHex("0000003e"));
    ASSERT_EQ(all.left(head.size()), head);
    // The version follows the 4 + 62 = 66 bytes of the identifier as an IEEE double of eight
    // bytes.
    EXPECT_EQ(all.mid(head.size(), 8), QByteArray::fromHex("3feee978d4fdf3b6"));

    QString id;
    double version = 0;
    QList<Record> records;
    ASSERT_TRUE(readRecords(all, id, version, records));
    EXPECT_EQ(version, 0.966);
    // free labels first; every component once; each link once, right after its first item
    ASSERT_FALSE(records.isEmpty());
    EXPECT_EQ(records.first().code, QGraphicsTextItem::Type);
    EXPECT_EQ(records.first().name, QStringLiteral("free label"));
    QStringList seen;
    QStringList linkEnds;
    for (int i = 0; i < records.size(); ++i)
    {
        // Replays the stream in order and remembers in seen which components have been written.
        // For a link, exactly one of its ends must be in that list: neither end would mean that it
        // came too early, both that it came too late.
        const Record& rec = records.at(i);
        if (rec.code == NMComponentLinkItem::Type)
        {
            linkEnds << rec.name + QStringLiteral(">") + rec.members.first() + (rec.flag ? "*" : "");
            // The two entries after the target are the output and input index. Links drawn on the
            // canvas name no particular output or input, and both are stored as -1.
            EXPECT_EQ(rec.members.mid(1), (QStringList{"-1", "-1"}));
            // written after one of its ends, before the other
            EXPECT_TRUE(seen.contains(rec.name) != seen.contains(rec.members.first())) << rec.name.toStdString();
            continue;
        }
        // Label texts need not be unique, so free labels stay out of the check that a component is
        // written once.
        if (rec.code != QGraphicsTextItem::Type)
        {
            EXPECT_FALSE(seen.contains(rec.name)) << rec.name.toStdString();
            seen << rec.name;
        }
        if (rec.code == NMAggregateComponentItem::Type)
        {
            // Kernel, writer and the group's label. The free label must not be counted here, and
            // the reader and the buffer are outside the group.
            EXPECT_EQ(rec.members.size(), 3);
            EXPECT_TRUE(rec.members.contains(QStringLiteral("label:group label")));
            EXPECT_EQ(rec.colour, QColor(10, 120, 200, 255));
        }
    }
    linkEnds.sort();
    EXPECT_EQ(linkEnds, (QStringList{"DataBuffer>ImageWriter*", "ImageReader>MapKernelScript2",
                                     "MapKernelScript2>ImageWriter"}));
    // the model document holds the same components, once each, without the root
    QStringList elements;
    for (QDomElement e = doc.documentElement().firstChildElement(); !e.isNull(); e = e.nextSiblingElement())
    {
        elements << e.attribute(QStringLiteral("name"));
    }
    elements.sort();
    EXPECT_EQ(elements, (QStringList{"AggrComp", "DataBuffer", "ImageReader", "ImageWriter", "MapKernelScript2"}));
    EXPECT_EQ(doc.documentElement().tagName(), QStringLiteral("Model"));

    // the reader and kernel alone: their link, not the one to the writer outside
    QDomDocument partDoc;
    QList<Record> part;
    // Exports two of the items to test the rule for parts: a link goes into the stream when both
    // of its ends do. The kernel also feeds the writer, which is not in the list, so that link has
    // to be absent.
    ASSERT_TRUE(readRecords(exportBytes(widget.get(), {reader, kernel}, partDoc), id, version, part));
    QStringList partLinks;
    for (const Record& rec : qAsConst(part))
    {
        if (rec.code == NMComponentLinkItem::Type)
        {
            partLinks << rec.name + QStringLiteral(">") + rec.members.first();
        }
    }
    EXPECT_EQ(partLinks, QStringList{"ImageReader>MapKernelScript2"});
}

// Round trip through files: one canvas writes the pair, a second one loads it, and the two are
// compared item by item by name. Absolute positions differ on purpose, since a load moves the
// model to the last right-click.
TEST_F(NMModelFileTest, ALayoutReadsBackItemsLinksGroupsColoursAndLabels)
{
    drawModel(path("in.tif"), path("out.tif"));
    // The second dot checks how the partner's name is formed: from "plan.v2.ovm" it must become
    // "plan.v2.ovg" and not "plan.ovg".
    const QString file = path("plan.v2.ovm");
    ASSERT_TRUE(widget->exportItems(scene->items(), file, false));
    // only the suffix is replaced
    EXPECT_TRUE(QFileInfo::exists(path("plan.v2.ovg")));
    EXPECT_FALSE(QFileInfo::exists(path("plan.ovm")));

    auto other = secondCanvas();
    NMModelScene* otherScene = other->getScene();
    const QMap<QString, QGraphicsItem*> before = itemsByName(scene);
    // Must come before the load, because the loaded items are centred on the point clicked last.
    nmcanvastest::rightClick(other.get(), nullptr, QPointF(1000, 500));
    other->loadBenchItems(path("plan.v2.ovg"));
    const QMap<QString, QGraphicsItem*> after = itemsByName(otherScene);

    ASSERT_EQ(after.keys(), before.keys());
    EXPECT_EQ(links(otherScene), links(scene));
    // one shift for everything, which centres the model on the click
    const QPointF shift = after.value("ImageReader")->scenePos() - before.value("ImageReader")->scenePos();
    QRectF area;
    for (auto it = before.cbegin(); it != before.cend(); ++it)
    {
        QGraphicsItem* loaded = after.value(it.key());
        EXPECT_EQ(loaded->type(), it.value()->type()) << it.key().toStdString();
        // The reader's displacement serves as the reference for the rest. If a group and its
        // members were moved separately, a member would show twice the shift or none and fail
        // here.
        const QPointF moved = loaded->scenePos() - it.value()->scenePos();
        EXPECT_NEAR(moved.x(), shift.x(), 1e-6) << it.key().toStdString();
        EXPECT_NEAR(moved.y(), shift.y(), 1e-6) << it.key().toStdString();
        EXPECT_EQ(parentTitle(loaded), parentTitle(it.value())) << it.key().toStdString();
        area = area.united(loaded->sceneBoundingRect());
    }
    // The united bounds of the loaded items, links not counted, have their centre on the click at
    // (1000, 500).
    EXPECT_NEAR(area.center().x(), 1000, 1e-6);
    EXPECT_NEAR(area.center().y(), 500, 1e-6);

    auto* loadedGroup = static_cast<NMAggregateComponentItem*>(after.value("AggrComp"));
    EXPECT_EQ(loadedGroup->getColor(), QColor(10, 120, 200, 255));
    EXPECT_EQ(loadedGroup->getDescription(), QStringLiteral("doubles the heights"));
    // False means that members of the group receive their own mouse events instead of the group
    // taking them, so they can still be clicked after a load.
    EXPECT_FALSE(loadedGroup->handlesChildEvents());
    auto* freeLabel = static_cast<QGraphicsTextItem*>(after.value("label:free label"));
    auto* groupLabel = static_cast<QGraphicsTextItem*>(after.value("label:group label"));
    // Free and grouped labels come back differently: the free one can't be edited in place, the
    // one in the group can. Both states are part of what a load has to set up.
    EXPECT_EQ(freeLabel->textInteractionFlags(), Qt::NoTextInteraction);
    EXPECT_EQ(groupLabel->textInteractionFlags(), Qt::TextEditorInteraction);
    EXPECT_EQ(freeLabel->defaultTextColor(), QColor(Qt::darkGreen));
    auto* loadedBuffer = static_cast<NMProcessComponentItem*>(after.value("DataBuffer"));
    EXPECT_TRUE(loadedBuffer->getIsDataBufferItem());
    EXPECT_EQ(static_cast<NMProcessComponentItem*>(after.value("MapKernelScript2"))->getTypeID(), 2);
    // the items follow their components
    other->getModelController()->getComponent(QStringLiteral("AggrComp"))->setDescription(QStringLiteral("new"));
    EXPECT_EQ(loadedGroup->getDescription(), QStringLiteral("new"));
    // Changes a component after the load to see that its item is connected to it. Comparing right
    // after the load would pass even if the values had merely been copied once.
    other->getModelController()->getComponent(QStringLiteral("DataBuffer"))->setTimeLevel(2);
    EXPECT_EQ(loadedBuffer->getTimeLevel(), 2);
    // loading into the empty canvas named the model
    EXPECT_EQ(modelField(other.get())->text(), path("plan.v2.ovg"));
}

// Nests one collapsed group in another, moves the outer one while it is closed, and checks that
// both the stored order and the relative places survive a load.
TEST_F(NMModelFileTest, NestedCollapsedGroupsCollapseInnerFirstAndStayWhereTheyWere)
{
    NMProcessComponentItem* a = create(QStringLiteral("DataBuffer"), {0, 0});
    NMProcessComponentItem* b = create(QStringLiteral("DataBuffer"), {200, 0});
    NMProcessComponentItem* c = create(QStringLiteral("DataBuffer"), {400, 300});
    NMAggregateComponentItem* inner = group(QStringLiteral("Inner"), {a, b});
    NMAggregateComponentItem* outer = group(QStringLiteral("Outer"), {inner, c});
    const QPointF offsetAB = b->scenePos() - a->scenePos();
    // The inner group is closed while the outer is still open, then the outer one. The loader has
    // to restore the same nesting, which is why the test looks at both groups' collapsed state
    // afterwards.
    inner->collapse(true);
    outer->collapse(true);
    // Moves just the collapsed outer item. The hidden members must follow, or the offsets compared
    // at the end would no longer match.
    outer->setPos(-500, -400);
    // A name without a suffix is completed to both "nested.ovm" and "nested.ovg".
    ASSERT_TRUE(widget->exportItems(scene->items(), path("nested"), false));
    EXPECT_TRUE(QFileInfo::exists(path("nested.ovm")));
    EXPECT_TRUE(QFileInfo::exists(path("nested.ovg")));

    // the hidden members are saved with their group
    QString id;
    double version = 0;
    QList<Record> records;
    ASSERT_TRUE(readRecords(fileBytes(path("nested.ovg")), id, version, records));
    QStringList order;
    for (const Record& rec : qAsConst(records))
    {
        order << rec.name;
    }
    // The outer group comes before its contents, and the inner one before its two buffers. Names
    // follow the drops: DataBuffer and DataBuffer1 are in "Inner", DataBuffer2 lies beside it.
    EXPECT_EQ(order, (QStringList{"Outer", "Inner", "DataBuffer", "DataBuffer1", "DataBuffer2"}));

    auto other = secondCanvas();
    nmcanvastest::rightClick(other.get(), nullptr, QPointF(-500, -400));
    other->loadBenchItems(path("nested.ovm"));
    const QMap<QString, QGraphicsItem*> loaded = itemsByName(other->getScene());
    ASSERT_EQ(loaded.keys(), QStringList{"Outer"});
    auto* loadedOuter = static_cast<NMAggregateComponentItem*>(loaded.value("Outer"));
    EXPECT_TRUE(loadedOuter->isCollapsed());
    // collapsed at its stored place, then centred on the click as all loaded items are
    EXPECT_NEAR(loadedOuter->sceneBoundingRect().center().x(), -500, 1e-6);
    EXPECT_NEAR(loadedOuter->sceneBoundingRect().center().y(), -400, 1e-6);
    NMAggregateComponentItem* loadedInner = nullptr;
    // Members of a closed group can't be found through the scene, so the inner group is taken from
    // getModelChildren().
    for (QGraphicsItem* child : loadedOuter->getModelChildren())
    {
        if (child->type() == NMAggregateComponentItem::Type)
        {
            loadedInner = static_cast<NMAggregateComponentItem*>(child);
        }
    }
    ASSERT_NE(loadedInner, nullptr);
    EXPECT_TRUE(loadedInner->isCollapsed());
    EXPECT_EQ(loadedInner->getModelChildren().size(), 2);
    // the inner group sits where it was inside the outer one
    loadedOuter->collapse(false);
    outer->collapse(false);
    EXPECT_NEAR((loadedInner->scenePos() - loadedOuter->scenePos()).x(), (inner->scenePos() - outer->scenePos()).x(), 1e-6);
    EXPECT_NEAR((loadedInner->scenePos() - loadedOuter->scenePos()).y(), (inner->scenePos() - outer->scenePos()).y(), 1e-6);
    loadedInner->collapse(false);
    QList<QGraphicsItem*> members = loadedInner->getModelChildren();
    ASSERT_EQ(members.size(), 2);
    // Subtracts the first member from the second, so the check also needs the members in their old
    // order; swapped, the offset would change its sign.
    EXPECT_EQ(members.at(1)->scenePos() - members.at(0)->scenePos(), offsetAB);
}

/** Layout streams of the older versions, written as those versions wrote them. */
struct OldVersionCase
{
    const char* name;
    // When false, the stream begins directly with the first record's code. The reader has to
    // recognise that from the missing identifier and assume the oldest format.
    bool header;
    double version;
    bool collapsedFlag;   // written and expected
    // Whether the link record ends with the dynamic flag. It also decides the expected text, with
    // or without the trailing "*".
    bool dynamicFlag;
};

class NMOldLayoutTest : public NMModelFileTest, public ::testing::WithParamInterface<OldVersionCase>
{
};

TEST_P(NMOldLayoutTest, OlderStreamsReadWithTheFieldsOfTheirVersion)
{
    // Writes one stream by hand per version and imports it. The cases differ in optional fields in
    // the middle or at the end of a record, so a reader that expects the wrong set would misread
    // the bytes after it as well.
    const OldVersionCase& c = GetParam();
    // the components as the serialiser made them, under new names
    create(QStringLiteral("DataBuffer"), {0, 0});
    create(QStringLiteral("DataBuffer"), {300, 0});
    auto* aggr = new NMSequentialIterComponent();
    aggr->setObjectName(QStringLiteral("Group"));
    ctrl->addComponent(aggr, ctrl->getComponent(QStringLiteral("root")));
    // Removes the drawn items but leaves the components with the controller. importModel() draws
    // items for components that already exist, so these must still be there.
    qDeleteAll(scene->items());
    // Maps names in the stream to names in the model, as needed when a loaded component had to be
    // renamed: the record "A" becomes the item of "DataBuffer".
    const QMap<QString, QString> reg{{"A", "DataBuffer"}, {"B", "DataBuffer1"}, {"G", "Group"}};

    QByteArray bytes;
    {
        QDataStream out(&bytes, QIODevice::WriteOnly);
        if (c.header)
        {
            out << QStringLiteral("ORVANE Model Visualisation File") << c.version;
        }
        out.setVersion(13);
        out << qint32(NMProcessComponentItem::Type) << QStringLiteral("A") << QPointF(0, 0) << true;
        out << qint32(NMProcessComponentItem::Type) << QStringLiteral("B") << QPointF(300, 0) << true;
        out << qint32(NMAggregateComponentItem::Type) << QStringLiteral("G") << QPointF(0, 0) << QColor(Qt::red);
        if (c.collapsedFlag)
        {
            // The collapsed flag lies between the colour and the member count. A reader that
            // ignored the version would take its byte as the start of the count, or the count's
            // first byte as the flag.
            out << true;
        }
        out << qint32(2) << QStringLiteral("A") << QStringLiteral("B");
        out << qint32(NMComponentLinkItem::Type) << qint32(-1) << QStringLiteral("A") << qint32(0) << QStringLiteral("B");
        if (c.dynamicFlag)
        {
            out << true;
        }
    }
    QBuffer device(&bytes);
    device.open(QIODevice::ReadOnly);
    QDataStream in(&device);
    widget->importModel(in, reg, false);

    QGraphicsItem* g = scene->getComponentItem(QStringLiteral("Group"));
    ASSERT_NE(g, nullptr) << c.name;
    auto* groupItem = static_cast<NMAggregateComponentItem*>(g);
    EXPECT_EQ(groupItem->isCollapsed(), c.collapsedFlag) << c.name;
    EXPECT_EQ(groupItem->getModelChildren().size(), 2) << c.name;
    EXPECT_EQ(groupItem->getColor(), QColor(Qt::red));
    // A closed group hides its members and with them the link between them, so it is opened before
    // links() searches the scene.
    if (groupItem->isCollapsed())
    {
        groupItem->collapse(false);
    }
    EXPECT_EQ(links(scene), QStringList{QStringLiteral("DataBuffer>DataBuffer1") + (c.dynamicFlag ? "*" : "")})
        << c.name;
}

INSTANTIATE_TEST_SUITE_P(Versions, NMOldLayoutTest,
                         ::testing::Values(OldVersionCase{"0.91 without header", false, 0.91, false, false},
                                           OldVersionCase{"0.92", true, 0.92, false, true},
                                           OldVersionCase{"0.95", true, 0.95, true, true}),
                         [](const ::testing::TestParamInfo<OldVersionCase>& info) {
                             // Test names may consist of letters, digits and underscores, which
                             // the descriptions in the cases do not. The names follow the index,
                             // so a new case needs a new branch here; otherwise it would also be
                             // called "v095".
                             return std::string(info.index == 0 ? "v091" : info.index == 1 ? "v092" : "v095");
                         });

// Three kinds of bad input with two outcomes: a cut stream and an impossible member count leave
// the canvas as it was, while an unknown record keeps what was read before it and warns the user.
TEST_F(NMModelFileTest, AnUnknownRecordStopsAfterTheItemsAndADamagedStreamIsRefused)
{
    // what the canvas held before stays as it was
    NMProcessComponentItem* kept = create(QStringLiteral("DataBuffer"), {-400, 0});
    NMProcessComponentItem* keptToo = create(QStringLiteral("DataBuffer"), {-200, 0});
    link(kept, keptToo);
    ASSERT_TRUE(widget->exportItems({kept, keptToo}, path("pair.ovm"), false));
    const QByteArray good = fileBytes(path("pair.ovg"));
    // The baseline for both checks: the load reads the intact model file as well, so the
    // components it adds must be taken back along with the items.
    const int itemsBefore = scene->items().size();
    const int componentsBefore = ctrl->getRepository().size();

    // cut inside the last record: a read error
    QFile cut(path("pair.ovg"));
    // WriteOnly empties the file first. Dropping the last three bytes leaves the header and the
    // earlier records intact, so the error appears after part of the layout has already been read.
    ASSERT_TRUE(cut.open(QIODevice::WriteOnly));
    cut.write(good.left(good.size() - 3));
    cut.close();
    widget->loadBenchItems(path("pair.ovm"));
    EXPECT_EQ(scene->items().size(), itemsBefore);
    EXPECT_EQ(ctrl->getRepository().size(), componentsBefore);
    EXPECT_EQ(links(scene), QStringList{"DataBuffer>DataBuffer1"});
    ASSERT_FALSE(logLines.isEmpty());
    // The copies are renamed because DataBuffer and DataBuffer1 are taken. The message therefore
    // names the last item read as "DataBuffer2", not by its name in the file.
    EXPECT_TRUE(logLines.last().contains(QStringLiteral("NMModelViewWidget: The layout stream is damaged after 'DataBuffer2'")))
        << logLines.last().toStdString();

    // a group record whose member count is far beyond the stream's end
    QByteArray bogus;
    {
        QDataStream out(&bogus, QIODevice::WriteOnly);
        out << QStringLiteral("ORVANE Model Visualisation File") << 0.966;
        out.setVersion(13);
        out << qint32(NMAggregateComponentItem::Type) << QStringLiteral("G") << QPointF(0, 0) << QColor(Qt::red)
            << false << qint32(2000000000) << QStringLiteral("A");
    }
    QBuffer bogusDevice(&bogus);
    // The stream holds one member name where the count promises two billion. The import has to
    // stop at the end of the data and add no item.
    bogusDevice.open(QIODevice::ReadOnly);
    QDataStream bogusIn(&bogusDevice);
    widget->importModel(bogusIn, {{"G", "Nothing"}}, false);
    EXPECT_EQ(scene->items().size(), itemsBefore);

    // an unknown record: a warning naming the last item read; the items read so far stay
    NMScriptedDialogs dialogs;
    QStringList boxes;
    // Stands in for the user: records title and text of the message box and answers Ok. The cast
    // is unchecked, so the dialogs shown in this test must be message boxes.
    dialogs.onExec = [&boxes](QDialog* d) {
        boxes << d->windowTitle() + QStringLiteral("|") + static_cast<QMessageBox*>(d)->text();
        return int(QMessageBox::Ok);
    };
    // The component for the record "X" has to exist before the import, otherwise the group would
    // be left out and there would be no last imported item to report.
    auto* extra = new NMSequentialIterComponent();
    extra->setObjectName(QStringLiteral("Extra"));
    ctrl->addComponent(extra, ctrl->getComponent(QStringLiteral("root")));
    QByteArray unknown;
    {
        QDataStream out(&unknown, QIODevice::WriteOnly);
        out << QStringLiteral("ORVANE Model Visualisation File") << 0.966;
        out.setVersion(13);
        out << qint32(NMAggregateComponentItem::Type) << QStringLiteral("X") << QPointF(0, 0) << QColor(Qt::red)
            << false << qint32(0);
        // A code that belongs to none of the item types. What follows can't be interpreted, since
        // the length of an unknown record is not known.
        out << qint32(4711) << QStringLiteral("junk");
    }
    QBuffer unknownDevice(&unknown);
    unknownDevice.open(QIODevice::ReadOnly);
    QDataStream unknownIn(&unknownDevice);
    widget->importModel(unknownIn, {{"X", "Extra"}}, false);
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_TRUE(boxes.first().startsWith(QStringLiteral("Unknown Graphics Item!|")));
    EXPECT_TRUE(boxes.first().contains(QStringLiteral("Last successfully imported item 'Extra'")));
    EXPECT_NE(scene->getComponentItem(QStringLiteral("Extra")), nullptr);
    // importModel() closes the device itself when it stops at an unknown record, so a caller can't
    // read on from it.
    EXPECT_FALSE(unknownDevice.isOpen());
}

// Covers names that can't be resolved: an unknown member is dropped while its group stays, an
// unknown group is dropped altogether, and a known group without members is still drawn.
TEST_F(NMModelFileTest, MembersAndGroupsWithoutRegisteredNamesAreLeftOut)
{
    create(QStringLiteral("DataBuffer"), {0, 0});
    auto* aggr = new NMSequentialIterComponent();
    aggr->setObjectName(QStringLiteral("Empty"));
    ctrl->addComponent(aggr, ctrl->getComponent(QStringLiteral("root")));
    qDeleteAll(scene->items());

    QByteArray bytes;
    {
        QDataStream out(&bytes, QIODevice::WriteOnly);
        out << QStringLiteral("ORVANE Model Visualisation File") << 0.966;
        out.setVersion(13);
        out << qint32(NMProcessComponentItem::Type) << QStringLiteral("A") << QPointF(0, 0) << true;
        // a member that the register does not know, and a group it does not know
        out << qint32(NMAggregateComponentItem::Type) << QStringLiteral("E") << QPointF(0, 0) << QColor(Qt::red)
            << false << qint32(2) << QStringLiteral("A") << QStringLiteral("Ghost");
        out << qint32(NMAggregateComponentItem::Type) << QStringLiteral("Lost") << QPointF(0, 0) << QColor(Qt::red)
            << false << qint32(0);
        // a group without members
        out << qint32(NMAggregateComponentItem::Type) << QStringLiteral("E2") << QPointF(500, 0) << QColor(Qt::red)
            << false << qint32(0);
    }
    auto* second = new NMSequentialIterComponent();
    second->setObjectName(QStringLiteral("Empty2"));
    ctrl->addComponent(second, ctrl->getComponent(QStringLiteral("root")));
    QBuffer device(&bytes);
    device.open(QIODevice::ReadOnly);
    QDataStream in(&device);
    // The skipped member is reported on stderr and the skipped group through the logger, so the
    // test needs both sources. The capture surrounds the import alone, which keeps other output
    // out of it.
    testing::internal::CaptureStderr();
    widget->importModel(in, {{"A", "DataBuffer"}, {"E", "Empty"}, {"E2", "Empty2"}}, false);
    const std::string err = testing::internal::GetCapturedStderr();

    EXPECT_NE(err.find("WARNING - NMModelViewWidget::importModel, l. "), std::string::npos) << err;
    EXPECT_NE(err.find(": Ghost is not a registered model component - we skip it!"), std::string::npos) << err;
    // "Empty" is there although one of its two members was unknown; neither "Ghost" nor "Lost"
    // left an item behind.
    EXPECT_EQ(itemsByName(scene).keys(), (QStringList{"DataBuffer", "Empty", "Empty2"}));
    EXPECT_TRUE(std::any_of(logLines.cbegin(), logLines.cend(), [](const QString& l) {
        return l.contains(QStringLiteral("NMModelViewWidget: Ivalid process component detected 'Lost'!"));
    }));
    // the memberless group still shows its component's changes
    second->setDescription(QStringLiteral("nothing inside yet"));
    second->setNumIterations(4);
    auto* e2 = static_cast<NMAggregateComponentItem*>(scene->getComponentItem(QStringLiteral("Empty2")));
    EXPECT_EQ(e2->getDescription(), QStringLiteral("nothing inside yet"));
    EXPECT_EQ(e2->getNumIterations(), 4U);
}

TEST_F(NMModelFileTest, AParameterTableWhoseTableCannotBeOpenedStaysInTheModelAndIsSavedBack)
{
    // a table named relative to a folder that the reading program does not run in, as the
    // guide's models name theirs
    const QString model = path(QStringLiteral("rain.ovm"));
    {
        QFile file(model);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // The table file exists nowhere below the temporary folder, so opening it must fail. The
        // file object closes at the end of the block, which puts the text on disk before the first
        // canvas reads it.
        file.write(R"(<Model description="the one and only model element">
    <NMSequentialIterComponent name="root">
        <Property name="objectName"><string>root</string></Property>
        <Subcomponents>ParameterTable1 DataBuffer</Subcomponents>
    </NMSequentialIterComponent>
    <NMParameterTable name="ParameterTable1">
        <Property name="objectName"><string>ParameterTable1</string></Property>
        <Property name="UserID"><string>rain</string></Property>
        <Property name="Description"><string>rain per month</string></Property>
        <Property name="FileName"><string>tables/rain.csv</string></Property>
    </NMParameterTable>
    <NMDataComponent name="DataBuffer">
        <Property name="objectName"><string>DataBuffer</string></Property>
    </NMDataComponent>
</Model>
)");
    }
    // Counts the records instead of looking for one, so a save that wrote the table's item twice
    // would also be noticed.
    const auto tableRecords = [](const QString& layout) {
        QString id;
        double version = 0;
        QList<Record> records;
        EXPECT_TRUE(readRecords(fileBytes(layout), id, version, records));
        return std::count_if(records.cbegin(), records.cend(), [](const Record& rec) {
            return rec.code == QGraphicsProxyWidget::Type && rec.name == QLatin1String("ParameterTable1");
        });
    };
    const QString message = QStringLiteral(
        "NMModelViewWidget: Failed importing ParameterTable 'ParameterTable1/ParameterTable1'! The table '' of "
        "'tables/rain.csv' cannot be opened; the component stays in the model and is saved with it.");

    // read without its layout, then with the layout its save wrote
    for (const bool withLayout : {false, true})
    {
        // The order of the two passes matters: the first loads the model alone and its save
        // creates "rain.ovg", which the second pass then reads.
        SCOPED_TRACE(withLayout ? "with its layout" : "without a layout");
        // Drops the lines of the pass before, so the message must have been logged again by this
        // load.
        logLines.clear();
        auto canvas = secondCanvas();
        canvas->loadBenchItems(model);
        NMModelController* otherCtrl = canvas->getModelController();
        ASSERT_TRUE(otherCtrl->contains(QStringLiteral("ParameterTable1")));
        EXPECT_TRUE(otherCtrl->contains(QStringLiteral("DataBuffer")));
        EXPECT_TRUE(std::any_of(logLines.cbegin(), logLines.cend(),
                                [&message](const QString& l) { return l.contains(message); }))
            << logLines.join(QLatin1Char('\n')).toStdString();
        QGraphicsItem* item = canvas->getScene()->getComponentItem(QStringLiteral("ParameterTable1"));
        ASSERT_NE(item, nullptr);
        ASSERT_EQ(item->type(), QGraphicsProxyWidget::Type);
        // In place of the table the proxy carries a label with the reason. The cast gives null for
        // any other widget, which would mean that something else is shown.
        auto* note = qobject_cast<QLabel*>(static_cast<QGraphicsProxyWidget*>(item)->widget());
        ASSERT_NE(note, nullptr);
        EXPECT_TRUE(note->text().contains(QStringLiteral("'tables/rain.csv' cannot be opened"))) << note->text().toStdString();

        // saved, the table goes with the model, with its properties and its item
        canvas->saveCurrentModel();
        // Read back from the file after the save, to see that the properties of a table that could
        // not be opened are written unchanged and not lost or emptied.
        const QString element = modelElements(model).value(QStringLiteral("ParameterTable1"));
        EXPECT_TRUE(element.contains(QLatin1String("<string>tables/rain.csv</string>"))) << element.toStdString();
        EXPECT_TRUE(element.contains(QLatin1String("<string>rain per month</string>"))) << element.toStdString();
        EXPECT_EQ(tableRecords(path(QStringLiteral("rain.ovg"))), 1);

        // and it can be deleted like any table
        if (withLayout)
        {
            // Deletes in the last pass, when nothing needs the table any more. Item and component
            // have to go together; item must not be used after this call.
            canvas->deleteProxyWidget(static_cast<QGraphicsProxyWidget*>(item));
            EXPECT_FALSE(otherCtrl->contains(QStringLiteral("ParameterTable1")));
            EXPECT_EQ(canvas->getScene()->getComponentItem(QStringLiteral("ParameterTable1")), nullptr);
        }
    }
}

// ---------------------------------------------------------------------------------------------
// saving and loading model file pairs

TEST_F(NMModelFileTest, ASavedModelLoadsAndSavesAgainTheSameAndTheEngineRunsItAsTheCanvasDid)
{
    const QString input = path("in.tif");
    const QString output = path("out.tif");
    writeImage(input);
    // Drawn without the buffer, so the model has a single step and static links.
    drawModel(input, output, false);

    ASSERT_TRUE(runOnCanvas());
    const std::vector<double> canvasRun = readPixels(output);
    ASSERT_EQ(canvasRun.size(), 60U * 40U);
    // The engine writes to the same path later. Removing the file now means that the pixels
    // compared at the end can't be left over from the canvas run.
    ASSERT_TRUE(QFile::remove(output));

    NMScriptedDialogs dialogs;
    // The scripted answer to the file dialog. The model has no name yet, so a plain save has to
    // ask for one; after it the field shows the name and the save button is off.
    dialogs.fileAnswer = path("first.ovm");
    widget->saveCurrentModel();
    ASSERT_EQ(dialogs.fileRequests.size(), 1);
    EXPECT_EQ(dialogs.fileRequests.first().caption, QStringLiteral("Save Model Component(s)"));
    EXPECT_EQ(dialogs.fileRequests.first().filter, QStringLiteral("ORVANE Model Component Files (*.ovm *.ovg)"));
    EXPECT_EQ(modelField(widget.get())->text(), path("first.ovm"));
    EXPECT_FALSE(saveButton(widget.get())->isEnabled());

    // The second canvas has to reproduce the model from the file pair alone, without the objects
    // of the first. Its save is then compared with the first save, and it is this second file that
    // the engine runs.
    auto other = secondCanvas();
    other->loadBenchItems(path("first.ovm"));
    dialogs.fileAnswer = path("second.ovm");
    other->saveCurrentModelAs();
    EXPECT_EQ(modelField(other.get())->text(), path("second.ovm"));

    // the same components, properties and structure, whatever the order of the elements
    const QMap<QString, QString> first = modelElements(path("first.ovm"));
    const QMap<QString, QString> second = modelElements(path("second.ovm"));
    ASSERT_EQ(first.keys(), second.keys());
    for (const QString& name : first.keys())
    {
        EXPECT_EQ(first.value(name).toStdString(), second.value(name).toStdString());
    }
    // Elements may come in another order, but the list of subcomponents may not: kernel before
    // writer is part of the model.
    EXPECT_TRUE(first.value("AggrComp").contains("<Subcomponents>MapKernelScript2 ImageWriter</Subcomponents>"));
    // the same items at the same places, with the same links and members
    QString id;
    double version = 0;
    QList<Record> a;
    QList<Record> b;
    ASSERT_TRUE(readRecords(fileBytes(path("first.ovg")), id, version, a));
    ASSERT_TRUE(readRecords(fileBytes(path("second.ovg")), id, version, b));
    // Identifies a record by its content without its position: code, name, flag and sorted
    // members. The order of records and of group entries may differ after a reload, so neither may
    // enter the comparison.
    const auto key = [](const Record& r) {
        QStringList members = r.members;
        members.sort();
        return QStringLiteral("%1 %2 %3 %4").arg(r.code).arg(r.name).arg(r.flag).arg(members.join(','));
    };
    QMap<QString, QPointF> placesA;
    QMap<QString, QPointF> placesB;
    for (const Record& r : qAsConst(a))
    {
        placesA.insert(key(r), r.pos);
    }
    for (const Record& r : qAsConst(b))
    {
        placesB.insert(key(r), r.pos);
    }
    ASSERT_EQ(placesA.keys(), placesB.keys());
    // The load centred the model elsewhere, so positions agree up to one common offset. Both maps
    // have the same sorted keys at this point, so first() picks the same record in each.
    const QPointF shift = placesB.first() - placesA.first();
    for (const QString& k : placesA.keys())
    {
        // A link record stores no position, so both sides hold (0, 0) and would not show the
        // shift.
        if (k.startsWith(QString::number(NMComponentLinkItem::Type)))
        {
            continue;
        }
        EXPECT_NEAR((placesB.value(k) - placesA.value(k)).x(), shift.x(), 1e-6) << k.toStdString();
        EXPECT_NEAR((placesB.value(k) - placesA.value(k)).y(), shift.y(), 1e-6) << k.toStdString();
    }

    QProcess engine;
    engine.start(QStringLiteral(NM_ENGINE_FILE),
                 {QStringLiteral("--model"), path("second.ovm"), QStringLiteral("--workspace"), dir.path(),
                  QStringLiteral("--logfile"), path("engine.log")});
    // Gives the engine two minutes. The wait is also false when the program could not be started,
    // so the exit code below is read from a process that really ended.
    ASSERT_TRUE(engine.waitForFinished(120000));
    EXPECT_EQ(engine.exitCode(), 0) << fileBytes(path("engine.log")).toStdString();
    const std::vector<double> engineRun = readPixels(output);
    ASSERT_EQ(engineRun.size(), canvasRun.size());
    EXPECT_EQ(engineRun, canvasRun);
    // Checks one pixel against the formula, since two equal but wrong runs would pass the line
    // above. Pixel 5 holds 5 - 3.5 = 1.5, and 1.5 * 2 + 1 gives 4.
    EXPECT_EQ(canvasRun.at(5), (5 % 17 - 3.5) * 2 + 1);
}

// Compares a drawn model with a hand-written one, so the links and properties set on the canvas
// are held against inputs that are spelled out in the file.
TEST_F(NMModelFileTest, AModelDrawnByDropsAndLinksRunsAsTheSameModelWrittenByHand)
{
    const QString input = path("in.tif");
    writeImage(input);
    // Canvas and engine write to different files here, so both results can exist side by side.
    drawModel(input, path("canvas.tif"), false);
    ASSERT_TRUE(runOnCanvas());
    const std::vector<double> canvasRun = readPixels(path("canvas.tif"));
    ASSERT_EQ(canvasRun.size(), 60U * 40U);

    // the same reader, kernel script and writer, named as the engine finds the writer, with the
    // inputs the links stand for
    const QString model = QString::fromLatin1(R"(<Model description="the one and only model element">
    <NMSequentialIterComponent name="root">
        <Property name="objectName"><string>root</string></Property>
        <Subcomponents>ImageReader AggrComp</Subcomponents>
    </NMSequentialIterComponent>
    <NMSequentialIterComponent name="ImageReader">
        <Property name="objectName"><string>ImageReader</string></Property>
        <Property name="UserID"><string>dem</string></Property>
        <Process name="NMImageReader">
            <Property name="FileNames"><stringlist><string>%1</string></stringlist></Property>
            <Property name="NMInputComponentType"><component_type>float</component_type></Property>
            <Property name="NMOutputComponentType"><component_type>float</component_type></Property>
            <Property name="InputNumDimensions"><uint>2</uint></Property>
            <Property name="OutputNumDimensions"><uint>2</uint></Property>
        </Process>
    </NMSequentialIterComponent>
    <NMSequentialIterComponent name="AggrComp">
        <Property name="objectName"><string>AggrComp</string></Property>
        <Subcomponents>MapKernelScript2 ImageWriter</Subcomponents>
    </NMSequentialIterComponent>
    <NMSequentialIterComponent name="MapKernelScript2">
        <Property name="objectName"><string>MapKernelScript2</string></Property>
        <Process name="NMScriptableKernelFilter2Wrapper">
            <Property name="InputComponents"><list_stringlist><stringlist><string>ImageReader</string></stringlist></list_stringlist></Property>
            <Property name="NMInputComponentType"><component_type>float</component_type></Property>
            <Property name="NMOutputComponentType"><component_type>float</component_type></Property>
            <Property name="InputNumDimensions"><uint>2</uint></Property>
            <Property name="OutputNumDimensions"><uint>2</uint></Property>
            <Property name="Radius"><list_stringlist><stringlist><string>0</string><string>0</string></stringlist></list_stringlist></Property>
            <Property name="KernelScript"><stringlist><string>out = dem * 2 + 1;</string></stringlist></Property>
            <Property name="OutputVarName"><stringlist><string>out</string></stringlist></Property>
            <Property name="Nodata"><stringlist><string>-9999</string></stringlist></Property>
        </Process>
    </NMSequentialIterComponent>
    <NMSequentialIterComponent name="ImageWriter">
        <Property name="objectName"><string>ImageWriter</string></Property>
        <Process name="NMStreamingImageFileWriterWrapper">
            <Property name="InputComponents"><list_stringlist><stringlist><string>MapKernelScript2</string></stringlist></list_stringlist></Property>
            <Property name="NMInputComponentType"><component_type>float</component_type></Property>
            <Property name="NMOutputComponentType"><component_type>float</component_type></Property>
            <Property name="InputNumDimensions"><uint>2</uint></Property>
            <Property name="OutputNumDimensions"><uint>2</uint></Property>
            <Property name="FileNames"><stringlist><string>%2</string></stringlist></Property>
        </Process>
    </NMSequentialIterComponent>
</Model>
)").arg(input, path("engine.tif"));
    {
        QFile file(path("hand.ovm"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(model.toUtf8());
    }
    QProcess engine;
    engine.start(QStringLiteral(NM_ENGINE_FILE), {QStringLiteral("--model"), path("hand.ovm"),
                                                  QStringLiteral("--workspace"), dir.path(),
                                                  QStringLiteral("--logfile"), path("hand.log")});
    ASSERT_TRUE(engine.waitForFinished(120000));
    ASSERT_EQ(engine.exitCode(), 0) << fileBytes(path("hand.log")).toStdString();
    EXPECT_EQ(readPixels(path("engine.tif")), canvasRun);
    // Pixel 7 holds 3.5, which the script turns into 3.5 * 2 + 1 = 8.
    EXPECT_EQ(canvasRun.at(7), (7 % 17 - 3.5) * 2 + 1);
}

// Makes a save fail at two points, at the layout and at the model file, and checks that in both
// cases the earlier pair survives, the save button stays on and the user is told.
TEST_F(NMModelFileTest, AFailedSaveLeavesTheOldPairAndKeepsTheSaveButton)
{
    create(QStringLiteral("DataBuffer"), {0, 0});
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("locked")));
    const QString lockedDir = path("locked");
    // Both pairs are first written with one buffer, and their bytes are kept. A second buffer is
    // added afterwards, so a save that went through by mistake would change the files.
    ASSERT_TRUE(widget->exportItems(scene->items(), lockedDir + "/m.ovm", false));
    ASSERT_TRUE(widget->exportItems(scene->items(), path("ro.ovm"), false));
    const QByteArray oldModel = fileBytes(lockedDir + "/m.ovm");
    const QByteArray oldLayout = fileBytes(lockedDir + "/m.ovg");
    const QByteArray oldRo = fileBytes(path("ro.ovm"));
    create(QStringLiteral("DataBuffer"), {300, 0});
    // Without write permission on the folder no file can be created or replaced in it, so the save
    // already fails at the layout.
    QFile::setPermissions(lockedDir, QFileDevice::ReadOwner | QFileDevice::ExeOwner | QFileDevice::ReadOther
                                         | QFileDevice::ExeOther);
    // Here the folder remains writable and just the model file is read-only, so the save gets past
    // the layout and fails at the second file.
    QFile::setPermissions(path("ro.ovm"), QFileDevice::ReadOwner | QFileDevice::ReadOther);
    // its layout may be replaced: the model file refuses
    QFile::setPermissions(path("ro.ovg"), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup
                                              | QFileDevice::WriteGroup | QFileDevice::ReadOther
                                              | QFileDevice::WriteOther);

    struct FailCase
    {
        QString file;
        // The part of the log line that follows the class name, starting with its colon. The
        // message box text is derived from it as well.
        QString logged;
    };
    for (const FailCase& c : {FailCase{lockedDir + "/m.ovm", ": unable to open/create file '" + lockedDir + "/m.ovg'!"},
                              FailCase{path("ro.ovm"), ": unable to create file '" + path("ro.ovm") + "'!"}})
    {
        // With a name in the field the save asks for none. The button is switched on by hand so
        // that a save wrongly taken as successful would be seen switching it off.
        modelField(widget.get())->setText(c.file);
        saveButton(widget.get())->setEnabled(true);
        NMScriptedDialogs dialogs;
        QStringList told;
        dialogs.onExec = [&told](QDialog* d) {
            told << static_cast<QMessageBox*>(d)->text();
            return int(QMessageBox::Ok);
        };
        {
            // File permissions do not stop root, so the save runs as an ordinary user. The block
            // ends right after it, and the checks below run with the former rights again.
            NMUnprivileged asUser;
            widget->saveCurrentModel();
        }
        EXPECT_TRUE(saveButton(widget.get())->isEnabled()) << c.file.toStdString();
        ASSERT_FALSE(logLines.isEmpty());
        EXPECT_TRUE(logLines.last().contains("NMModelViewWidget" + c.logged)) << logLines.last().toStdString();
        // the user is told, also with the notifications hidden
        ASSERT_EQ(told.size(), 1);
        // mid(1) cuts the colon off the expected log text, since the sentence before it already
        // ends with one. The box thus reads "The model was not saved: unable to ..." followed by
        // the second line.
        EXPECT_EQ(told.first(), "The model was not saved:" + c.logged.mid(1)
                                    + "\nThe files saved before are unchanged.");
    }
    // Write permission is needed again, otherwise the temporary folder could not remove the files
    // in it when the test ends.
    QFile::setPermissions(lockedDir, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    EXPECT_EQ(fileBytes(lockedDir + "/m.ovm"), oldModel);
    EXPECT_EQ(fileBytes(lockedDir + "/m.ovg"), oldLayout);
    EXPECT_EQ(fileBytes(path("ro.ovm")), oldRo);
    // no temporary file stays behind
    EXPECT_EQ(QDir(lockedDir).entryList(QDir::Files).size(), 2);
    EXPECT_EQ(QDir(dir.path()).entryList({"ro*"}, QDir::Files).size(), 2);
}

// The file dialog can ask about the name the user chose, but not about its partner. Here the
// chosen "plan.v2.ovm" is free while "plan.v2.ovg" exists, so the canvas has to ask itself.
TEST_F(NMModelFileTest, SaveAsAsksBeforeItReplacesTheOtherFileOfThePair)
{
    create(QStringLiteral("DataBuffer"), {0, 0});
    QFile other(path("plan.v2.ovg"));
    ASSERT_TRUE(other.open(QIODevice::WriteOnly));
    other.write("someone else's layout");
    other.close();

    NMScriptedDialogs dialogs;
    QStringList asked;
    dialogs.onExec = [&asked](QDialog* d) {
        asked << static_cast<QMessageBox*>(d)->text();
        // Refusing must leave no trace: no model file, the old layout unchanged and no name in the
        // field.
        return int(QMessageBox::No);
    };
    dialogs.fileAnswer = path("plan.v2.ovm");
    widget->saveCurrentModelAs();
    ASSERT_EQ(asked.size(), 1);
    EXPECT_TRUE(asked.first().contains(path("plan.v2.ovg")));
    EXPECT_FALSE(QFileInfo::exists(path("plan.v2.ovm")));
    EXPECT_EQ(fileBytes(path("plan.v2.ovg")), QByteArray("someone else's layout"));
    EXPECT_TRUE(modelField(widget.get())->text().isEmpty());

    dialogs.onExec = [](QDialog*) { return int(QMessageBox::Yes); };
    widget->saveCurrentModelAs();
    EXPECT_TRUE(QFileInfo::exists(path("plan.v2.ovm")));
    EXPECT_NE(fileBytes(path("plan.v2.ovg")), QByteArray("someone else's layout"));
    EXPECT_FALSE(QFileInfo::exists(path("plan.ovm")));

    // a cancelled dialog writes nothing
    dialogs.fileAnswer.clear();
    modelField(widget.get())->clear();
    widget->saveCurrentModel();
    EXPECT_TRUE(modelField(widget.get())->text().isEmpty());
}

// Loads the same part twice into a model that has content, once onto a group and once onto the
// free canvas. Names, host, place and the model's own file name are checked.
TEST_F(NMModelFileTest, LoadingIntoAModelRenamesTheCopiesAndPutsThemIntoTheClickedGroup)
{
    NMProcessComponentItem* a = create(QStringLiteral("DataBuffer"), {0, 0});
    NMProcessComponentItem* b = create(QStringLiteral("DataBuffer"), {200, 0});
    link(a, b);
    ASSERT_TRUE(widget->exportItems({a, b}, path("part.ovm"), false));
    NMProcessComponentItem* c = create(QStringLiteral("DataBuffer"), {0, 400});
    // The group takes DataBuffer2, so the next free names are DataBuffer3 and DataBuffer4. The
    // numbers expected below depend on this.
    NMAggregateComponentItem* target = group(QStringLiteral("Target"), {c});
    // A name is set beforehand to see that adding a part to a model does not replace it. A load
    // into an empty canvas, by contrast, does take the file's name.
    modelField(widget.get())->setText(path("mine.ovm"));
    QSignalSpy changes(widget.get(), &NMModelViewWidget::signalModelChanged);

    nmcanvastest::rightClick(widget.get(), target, QPointF(-600, 300));
    // the suffix in capitals names the same pair
    widget->processModelFileDrop(path("part.OVM"), QPointF(-600, 300));
    EXPECT_EQ(modelField(widget.get())->text(), path("mine.ovm"));
    NMModelComponent* host = ctrl->getComponent(QStringLiteral("Target"));
    QGraphicsItem* copyA = scene->getComponentItem(QStringLiteral("DataBuffer3"));
    QGraphicsItem* copyB = scene->getComponentItem(QStringLiteral("DataBuffer4"));
    ASSERT_NE(copyA, nullptr);
    ASSERT_NE(copyB, nullptr);
    EXPECT_EQ(ctrl->getComponent(QStringLiteral("DataBuffer3"))->getHostComponent(), host);
    EXPECT_EQ(copyA->parentItem(), target);
    EXPECT_EQ(copyB->parentItem(), target);
    EXPECT_EQ(links(scene), (QStringList{"DataBuffer3>DataBuffer4", "DataBuffer>DataBuffer1"}));
    const QPointF centre = copyA->sceneBoundingRect().united(copyB->sceneBoundingRect()).center();
    EXPECT_NEAR(centre.x(), -600, 1e-6);
    EXPECT_NEAR(centre.y(), 300, 1e-6);
    // The copies keep their distance to each other, 200 to the right, although they were moved to
    // the drop point and put under a new parent.
    EXPECT_EQ(copyB->scenePos() - copyA->scenePos(), QPointF(200, 0));
    ASSERT_FALSE(changes.isEmpty());
    EXPECT_EQ(changes.last().at(0).toString(), QString());

    // the open dialog names the layout file: the same pair loads
    NMScriptedDialogs dialogs;
    dialogs.fileAnswer = path("part.ovg");
    // Clicks on the free canvas, so that the group clicked before no longer counts as the target.
    // The copies of the second load must then belong to the root.
    nmcanvastest::rightClick(widget.get(), nullptr, QPointF(0, 0));
    widget->callLoadItems();
    ASSERT_EQ(dialogs.fileRequests.size(), 1);
    EXPECT_EQ(dialogs.fileRequests.first().caption, QStringLiteral("Load ORVANE Model Component"));
    EXPECT_EQ(dialogs.fileRequests.first().dir, QDir::homePath());
    EXPECT_NE(scene->getComponentItem(QStringLiteral("DataBuffer5")), nullptr);
    EXPECT_EQ(ctrl->getComponent(QStringLiteral("DataBuffer5"))->getHostComponent()->objectName(),
              QStringLiteral("root"));
}

// Checks which items a partial save picks: a selection comes before the clicked item, and with
// neither the whole model is written.
TEST_F(NMModelFileTest, SavingAPartWritesTheSelectionTheClickedItemOrTheWholeModel)
{
    NMProcessComponentItem* a = create(QStringLiteral("DataBuffer"), {0, 0});
    NMProcessComponentItem* b = create(QStringLiteral("DataBuffer"), {200, 0});
    ctrl->getComponent(QStringLiteral("DataBuffer1"))->setUserID(QStringLiteral("land use"));
    NMScriptedDialogs dialogs;
    const QString ws = NMGlobalHelper::getUserSetting(QStringLiteral("Workspace"));

    struct PartCase
    {
        const char* name;
        QList<QGraphicsItem*> selected;
        QGraphicsItem* clicked;
        // The name offered in the file dialog: the clicked component's user ID, or its component
        // name when it has none. It is empty for a selection and for the whole model, so the
        // dialog then starts with the bare workspace path and a slash.
        QString proposed;
        // In the sorted order of modelElements(). The root appears for the whole model but not for
        // parts.
        QStringList saved;
    };
    const QList<PartCase> cases{
        {"selection", {a}, b, QString(), {"DataBuffer"}},
        {"clicked item", {}, b, QStringLiteral("land use"), {"DataBuffer1"}},
        {"clicked item without user ID", {}, a, QStringLiteral("DataBuffer"), {"DataBuffer"}},
        {"whole model", {}, nullptr, QString(), {"DataBuffer", "DataBuffer1", "root"}},
    };
    int n = 0;
    for (const PartCase& c : cases)
    {
        scene->clearSelection();
        for (QGraphicsItem* item : c.selected)
        {
            // Qt ignores setSelected() on an item that is not selectable, so the flag has to come
            // first; otherwise the first case would silently test the clicked item.
            item->setFlag(QGraphicsItem::ItemIsSelectable, true);
            item->setSelected(true);
        }
        nmcanvastest::rightClick(widget.get(), c.clicked, QPointF());
        // Each case gets its own file, "part1.ovm" to "part4.ovm", so none of them runs into the
        // question about replacing an existing one.
        dialogs.fileAnswer = path(QStringLiteral("part%1.ovm").arg(++n));
        widget->saveBenchItems();
        EXPECT_EQ(dialogs.fileRequests.last().dir, QStringLiteral("%1/%2").arg(ws, c.proposed)) << c.name;
        EXPECT_EQ(modelElements(dialogs.fileAnswer).keys(), c.saved) << c.name;
    }
    // Writing a part does not give the model a name, not even when the part was the whole model.
    EXPECT_TRUE(modelField(widget.get())->text().isEmpty());
}

// ---------------------------------------------------------------------------------------------
// auto-save

/** The canvas of a main window, whose user setting "Workspace" names the test's folder. */
class NMAutoSaveTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        win = std::make_unique<ORVANEMainWin>();
        win->updateSettings(QStringLiteral("Workspace"), dir.path());
        // The canvas belongs to the window and is found by its object name; the pointer is valid
        // as long as win is.
        canvas = win->findChild<NMModelViewWidget*>(QStringLiteral("modelViewWidget"));
        ASSERT_NE(canvas, nullptr);
        NMProcessFactory::instance().setOrvanePath(QStringLiteral(NM_PLUGIN_BIN_DIR));
    }
    void TearDown() override
    {
        // A background save may still be using the canvas, so the pool is emptied before the
        // window and the canvas in it are destroyed.
        QThreadPool::globalInstance()->waitForDone();
        win.reset();
    }

    void addBuffer(const QPointF& pos) { nmcanvastest::dropComponent(canvas->getScene(), QStringLiteral("DataBuffer"), pos); }

    /** One auto-save, waited for. */
    void autoSave()
    {
        // The save is handed to the thread pool, so the call returns before the files exist. After
        // the wait, processEvents() delivers what the worker queued for the main thread.
        canvas->callAutoSaveModel();
        QThreadPool::globalInstance()->waitForDone();
        QCoreApplication::processEvents();
    }

    // Lists the files directly in the workspace, sorted by name, so the layout (.ovg) comes before
    // the model (.ovm). The subfolder "mine" and its contents are not part of it.
    QStringList files() const { return QDir(dir.path()).entryList(QDir::Files, QDir::Name); }
    QString field() const { return modelField(canvas)->text(); }
    void setField(const QString& text) { modelField(canvas)->setText(text); }

    QTemporaryDir dir;
    std::unique_ptr<ORVANEMainWin> win;
    NMModelViewWidget* canvas = nullptr;
};

// Follows the automatic name through a model's life: none for an empty canvas, a generated one
// while the model is unsaved, and one derived from the user's file afterwards.
TEST_F(NMAutoSaveTest, ANewModelGoesToTheWorkspaceASavedOneBesideItsFilesNeverOverThem)
{
    // nothing on the canvas, nothing written
    autoSave();
    EXPECT_TRUE(files().isEmpty());

    addBuffer({0, 0});
    autoSave();
    const QStringList first = files();
    ASSERT_EQ(first.size(), 2) << first.join(' ').toStdString();
    // The five characters in the middle vary from model to model, so the test matches a pattern
    // and keeps the names found to compare them with later saves.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^model_\\w{5}_autosave\\.ovg$")).match(first.at(0)).hasMatch())
        << first.at(0).toStdString();
    EXPECT_EQ(QFileInfo(first.at(0)).completeBaseName(), QFileInfo(first.at(1)).completeBaseName());
    // the name stays for later saves
    addBuffer({300, 0});
    autoSave();
    EXPECT_EQ(files(), first);
    // the two buffers and the root with its own properties
    EXPECT_EQ(modelElements(dir.filePath(first.at(1))).size(), 3);

    // a saved model: beside its own pair, which stays as the user saved it
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("mine")));
    // As with the plain save, the dot inside the name must survive: the auto-save is
    // "my.model_autosave.ovm".
    const QString mine = dir.filePath(QStringLiteral("mine/my.model.ovm"));
    ASSERT_TRUE(canvas->exportItems(canvas->getScene()->items(), mine, false));
    const QByteArray saved = fileBytes(mine);
    setField(mine);
    // Makes the canvas differ from the saved pair, so an auto-save written over the user's file
    // would show in its bytes.
    addBuffer({600, 0});
    autoSave();
    const QString mineDir = dir.filePath(QStringLiteral("mine"));
    EXPECT_EQ(QDir(mineDir).entryList(QDir::Files, QDir::Name),
              (QStringList{"my.model.ovg", "my.model.ovm", "my.model_autosave.ovg", "my.model_autosave.ovm"}));
    EXPECT_EQ(fileBytes(mine), saved);
    // Three buffers and the root.
    EXPECT_EQ(modelElements(mineDir + "/my.model_autosave.ovm").size(), 4);

    // a pair loaded from an auto-save keeps its name
    setField(mineDir + "/my.model_autosave.ovm");
    // Removing the file shows that the next auto-save writes to this very name. If the suffix were
    // added again, the folder would hold a pair with "_autosave" twice and the count below would
    // not be 4.
    ASSERT_TRUE(QFile::remove(mineDir + "/my.model_autosave.ovm"));
    autoSave();
    EXPECT_TRUE(QFileInfo::exists(mineDir + "/my.model_autosave.ovm"));
    EXPECT_EQ(QDir(mineDir).entryList(QDir::Files).size(), 4);
}

// An auto-save during a run is skipped, not postponed: the same call after the run does write the
// pair, which shows that its absence before was due to the run.
TEST_F(NMModelFileTest, AutoSaveWritesNothingWhileAModelRuns)
{
    writeImage(path("in.tif"));
    // The loop makes every pixel cost 4000 additions, 9.6 million for the 2400 pixels, to keep the
    // model running while the auto-save is tried.
    drawModel(path("in.tif"), path("out.tif"), false,
              QStringLiteral("s = 0; for (i = 0; i < 4000; i = i + 1) { s = s + dem; } out = s;"));
    modelField(widget.get())->setText(path("run.ovm"));
    QAction play(nullptr);
    play.setObjectName(QStringLiteral("ModelPlayButton"));
    QObject::connect(&play, &QAction::triggered, widget.get(), &NMModelViewWidget::executeModel);
    play.trigger();
    ASSERT_TRUE(QTest::qWaitFor([this] { return ctrl->isModelRunning(); }, 10000));
    widget->callAutoSaveModel();
    QThreadPool::globalInstance()->waitForDone();
    // Taken right after the attempt. If the run had already ended by then, the missing file would
    // prove nothing, so the expectation below reports a run that was too short.
    const bool stillRunning = ctrl->isModelRunning();
    EXPECT_FALSE(QFileInfo::exists(path("run_autosave.ovm")));
    EXPECT_TRUE(stillRunning) << "the run is too short to watch";
    ASSERT_TRUE(QTest::qWaitFor([this] { return !ctrl->isModelRunning(); }, 60000));
    widget->callAutoSaveModel();
    QThreadPool::globalInstance()->waitForDone();
    EXPECT_TRUE(QFileInfo::exists(path("run_autosave.ovm")));
    EXPECT_TRUE(QFileInfo::exists(path("run_autosave.ovg")));
    EXPECT_EQ(QDir(dir.path()).entryList({QStringLiteral("*_autosave.*")}, QDir::Files, QDir::Name),
              (QStringList{"run_autosave.ovg", "run_autosave.ovm"}));
}

namespace
{
/** Every component of \a canvas's model has an item in the group of its host, and every input
 *  a link. */
void expectShownWhole(NMModelViewWidget* canvas, const QMap<QString, QGraphicsItem*>& items,
                      const QStringList& links, const std::string& example,
                      QString (*parentTitle)(QGraphicsItem*))
{
    // Derives from the components what the canvas should show and compares it with what is drawn.
    // The items and links are passed in because the helpers that collect them are members of the
    // fixture.
    NMModelController* exampleCtrl = canvas->getModelController();
    QStringList expectedLinks;
    for (NMModelComponent* comp : exampleCtrl->getRepository())
    {
        const QString name = comp->objectName();
        if (name == QLatin1String("root"))
        {
            // The root stands for the canvas itself and has no item.
            continue;
        }
        ASSERT_TRUE(items.contains(name)) << example << " " << name.toStdString();
        auto* aggr = qobject_cast<NMIterableComponent*>(comp);
        QList<QStringList> inputs = comp->getInputs();
        // A component that wraps a process keeps its inputs there; others, such as data buffers,
        // name them through the component. Taking the wrong source would miss the links of one
        // kind.
        if (aggr != nullptr && aggr->getProcess() != nullptr)
        {
            inputs = aggr->getProcess()->getInputComponents();
        }
        for (const QStringList& step : inputs)
        {
            for (const QString& spec : step)
            {
                // An input may name a particular output after a colon, but a link joins whole
                // components: "A:0" and "A" both give the source "A".
                const QString link = spec.section(QLatin1Char(':'), 0, 0) + QStringLiteral(">") + name;
                // The same source may be listed in several steps, while the canvas draws a single
                // link for it.
                if (!expectedLinks.contains(link))
                {
                    expectedLinks << link;
                }
            }
        }
        // each component sits in the group of its host
        NMIterableComponent* host = comp->getHostComponent();
        // Components directly below the root have no group item around them, which parentTitle()
        // reports as an empty string.
        EXPECT_EQ(parentTitle(items.value(name)),
                  host->objectName() == QLatin1String("root") ? QString() : host->objectName())
            << example << " " << name.toStdString();
    }
    expectedLinks.sort();
    // links() marks dynamic links with "*", while the names built here have no mark. An example
    // with an input that changes between steps would need that added before it could be listed in
    // these tests.
    EXPECT_EQ(links, expectedLinks) << example;
}
} // namespace

TEST_F(NMModelFileTest, TheBundledExamplesOpenWithAnItemForEveryComponentAndALinkForEveryInput)
{
    for (const char* example : {"flood/flood", "terrain/terrain", "landuse/landuse_step"})
    {
        auto canvas = secondCanvas();
        canvas->loadBenchItems(QStringLiteral(NM_EXAMPLES_DIR "/%1.ovm").arg(example));
        // The layout files that come with the examples are read here; the test after this one does
        // the same comparison without them.
        expectShownWhole(canvas.get(), itemsByName(canvas->getScene()), links(canvas->getScene()), example,
                         &parentTitle);
        EXPECT_EQ(modelField(canvas.get())->text(), QStringLiteral(NM_EXAMPLES_DIR "/%1.ovm").arg(example));
    }
}

TEST_F(NMModelFileTest, AModelWithoutItsLayoutFileIsLaidOutAndSavedWhole)
{
    // the plug-ins load once, from the build's folder, before the model reader asks for them
    NMProcessFactory::instance().getRegisteredComponents();
    for (const char* example : {"flood/flood", "terrain/terrain", "landuse/landuse_step"})
    {
        SCOPED_TRACE(example);
        // a model file written by hand, without its layout file
        const QString model = path(QFileInfo(QString::fromLatin1(example)).fileName() + QStringLiteral(".ovm"));
        // QFile::copy() does not overwrite, so a leftover has to go first. The layout file is
        // deliberately not copied, which forces the canvas to place the items itself.
        QFile::remove(model);
        ASSERT_TRUE(QFile::copy(QStringLiteral(NM_EXAMPLES_DIR "/%1.ovm").arg(example), model));
        auto canvas = secondCanvas();
        canvas->loadBenchItems(model);
        expectShownWhole(canvas.get(), itemsByName(canvas->getScene()), links(canvas->getScene()), example,
                         &parentTitle);

        // no two items overlap; members go left to right in the order they run: the reader
        // left of what reads it
        const QMap<QString, QGraphicsItem*> items = itemsByName(canvas->getScene());
        for (auto a = items.cbegin(); a != items.cend(); ++a)
        {
            // Starts behind a, so that each pair is looked at once and no item is compared with
            // itself.
            for (auto b = std::next(a); b != items.cend(); ++b)
            {
                // A group's rectangle contains its members, so an item and its ancestor may
                // overlap; anything else may not.
                const bool nested = a.value()->isAncestorOf(b.value()) || b.value()->isAncestorOf(a.value());
                EXPECT_TRUE(nested || !a.value()->sceneBoundingRect().intersects(b.value()->sceneBoundingRect()))
                    << a.key().toStdString() << " and " << b.key().toStdString();
            }
        }
        for (NMModelComponent* comp : canvas->getModelController()->getRepository())
        {
            auto* aggr = qobject_cast<NMIterableComponent*>(comp);
            if (aggr == nullptr || aggr->getProcess() == nullptr)
            {
                continue;
            }
            for (const QStringList& step : aggr->getProcess()->getInputComponents())
            {
                for (const QString& spec : step)
                {
                    QGraphicsItem* source = items.value(spec.section(QLatin1Char(':'), 0, 0));
                    // Left to right is a rule among neighbours in the same group. A source in
                    // another group, or one without an item, is passed over.
                    if (source != nullptr && source->parentItem() == items.value(comp->objectName())->parentItem())
                    {
                        EXPECT_LT(source->scenePos().x(), items.value(comp->objectName())->scenePos().x())
                            << spec.toStdString() << " > " << comp->objectName().toStdString();
                    }
                }
            }
        }

        // a component dropped from the palette joins the model; Save keeps all of it
        NMProcessComponentItem* dropped =
            nmcanvastest::dropComponent(canvas->getScene(), QStringLiteral("DataBuffer"), {-800, -800});
        ASSERT_NE(dropped, nullptr);
        // The names in the file before the save, all of which must still be there afterwards. New
        // ones are allowed, since the dropped buffer joins them.
        const QStringList before = modelElements(model).keys();
        canvas->saveCurrentModel();
        const QStringList saved = modelElements(model).keys();
        for (const QString& name : before)
        {
            EXPECT_TRUE(saved.contains(name)) << name.toStdString();
        }
        EXPECT_TRUE(saved.contains(dropped->getTitle()));
        EXPECT_TRUE(QFile::exists(path(QFileInfo(model).completeBaseName() + QStringLiteral(".ovg"))));
    }
}

// The root has no item on the canvas, so its properties could get lost when a save collects what
// is drawn. Both ways of saving are tried, and the last file is loaded once more.
TEST_F(NMModelFileTest, SavingTheWholeModelKeepsTheRootsOwnProperties)
{
    const QString model = path(QStringLiteral("rooted.ovm"));
    {
        QFile file(model);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(R"(<Model description="the one and only model element">
    <NMSequentialIterComponent name="root">
        <Property name="objectName"><string>root</string></Property>
        <Property name="UserID"><string>flood</string></Property>
        <Property name="Description"><string>three rising levels</string></Property>
        <Property name="NumIterations"><uint>3</uint></Property>
        <Property name="NumIterationsExpression"><stringlist><string>$[math:1+2]$</string></stringlist></Property>
        <Subcomponents>DataBuffer</Subcomponents>
    </NMSequentialIterComponent>
    <NMDataComponent name="DataBuffer">
        <Property name="objectName"><string>DataBuffer</string></Property>
    </NMDataComponent>
</Model>
)");
    }
    auto canvas = secondCanvas();
    canvas->loadBenchItems(model);
    NMScriptedDialogs dialogs;
    // The file to check together with the action that writes it. The plain save uses the name
    // taken over at loading; the other sets the dialog's answer inside its lambda, just before it
    // is needed.
    const QList<QPair<QString, std::function<void()>>> saves = {
        {path(QStringLiteral("rooted.ovm")), [&] { canvas->saveCurrentModel(); }},
        {path(QStringLiteral("again.ovm")), [&] {
             dialogs.fileAnswer = path(QStringLiteral("again.ovm"));
             canvas->saveCurrentModelAs();
         }}};
    for (const auto& save : saves)
    {
        SCOPED_TRACE(save.first.toStdString());
        save.second();
        const QString root = modelElements(save.first).value(QStringLiteral("root"));
        EXPECT_TRUE(root.contains(QLatin1String("<string>flood</string>"))) << root.toStdString();
        EXPECT_TRUE(root.contains(QLatin1String("<string>three rising levels</string>"))) << root.toStdString();
        EXPECT_TRUE(root.contains(QLatin1String("<uint>3</uint>"))) << root.toStdString();
        // The expression has to come back as text and not as its result 3; otherwise it would be
        // gone after the first save.
        EXPECT_TRUE(root.contains(QLatin1String("<string>$[math:1+2]$</string>"))) << root.toStdString();
        EXPECT_TRUE(modelElements(save.first).contains(QStringLiteral("DataBuffer")));
    }
    // and read into a fresh model, the root takes them again
    auto fresh = secondCanvas();
    fresh->loadBenchItems(path(QStringLiteral("again.ovm")));
    NMModelComponent* root = fresh->getModelController()->getComponent(QStringLiteral("root"));
    EXPECT_EQ(root->getUserID(), QStringLiteral("flood"));
    EXPECT_EQ(root->property("NumIterations").toUInt(), 3U);
}

// Whether a file's root counts depends on the canvas: an empty one adopts it, one with a model
// keeps its own root and logs the values it did not take.
TEST_F(NMModelFileTest, AWholeModelLoadedIntoAnOpenOneLeavesTheOpenRootAsItIs)
{
    const auto writeModel = [&](const QString& name, const QString& userId, unsigned int iterations,
                                const QString& buffer) {
        // Builds a small model with a root and one buffer. The buffer's name goes in at every
        // place marked %3, so the list of subcomponents and the element always agree.
        QFile file(path(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QStringLiteral(R"(<Model>
    <NMSequentialIterComponent name="root">
        <Property name="objectName"><string>root</string></Property>
        <Property name="UserID"><string>%1</string></Property>
        <Property name="Description"><string>levels</string></Property>
        <Property name="NumIterations"><uint>%2</uint></Property>
        <Subcomponents>%3</Subcomponents>
    </NMSequentialIterComponent>
    <NMDataComponent name="%3">
        <Property name="objectName"><string>%3</string></Property>
    </NMDataComponent>
</Model>
)")
                       .arg(userId)
                       .arg(iterations)
                       .arg(buffer)
                       .toUtf8());
    };
    // The two files differ in user ID and number of iterations but share the description "levels".
    // That gives two conflicts to log and one equal value that must stay silent.
    writeModel(QStringLiteral("open.ovm"), QStringLiteral("flood"), 3, QStringLiteral("Levels"));
    writeModel(QStringLiteral("added.ovm"), QStringLiteral("drought"), 1, QStringLiteral("Rain"));

    // an empty canvas takes the file's root as its own
    auto canvas = secondCanvas();
    canvas->loadBenchItems(path(QStringLiteral("open.ovm")));
    NMModelComponent* root = canvas->getModelController()->getComponent(QStringLiteral("root"));
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->getUserID(), QStringLiteral("flood"));
    EXPECT_EQ(root->property("NumIterations").toUInt(), 3U);

    // a model added to it brings its components, not its root's properties
    logLines.clear();
    canvas->loadBenchItems(path(QStringLiteral("added.ovm")));
    EXPECT_NE(canvas->getModelController()->getComponent(QStringLiteral("Rain")), nullptr);
    EXPECT_EQ(root->getUserID(), QStringLiteral("flood"));
    EXPECT_EQ(root->property("NumIterations").toUInt(), 3U);
    EXPECT_EQ(root->getDescription(), QStringLiteral("levels"));
    auto* modelPath = canvas->findChild<QLineEdit*>(QStringLiteral("modelPathEdit"));
    ASSERT_NE(modelPath, nullptr);
    // The open model also keeps its file name, so a later save does not go into the file that was
    // added.
    EXPECT_EQ(modelPath->text(), path(QStringLiteral("open.ovm")));
    // the values not taken are logged, the equal description is not
    const QString log = logLines.join(QLatin1Char('\n'));
    for (const char* untaken : {"the open model keeps its 'UserID'; the file's value 'drought' was not taken",
                                "the open model keeps its 'NumIterations'; the file's value '1' was not taken"})
    {
        EXPECT_TRUE(log.contains(QLatin1String(untaken))) << untaken << "\n" << log.toStdString();
    }
    EXPECT_FALSE(log.contains(QLatin1String("'Description'"))) << log.toStdString();
}
