/*
 * Records provenance through the model controller into a temporary folder and compares the
 * resulting PROV-N files as whole texts. The fixture joins a controller, its logger and a list of
 * the log lines sent. Statements enter through logProvN() or writeProv() between startProv() and
 * endProv(), or from a component's onUpdate callback while executeModel() opens and closes the
 * record itself. Recording must be switched on with setLogProvOn() before a record is started. The
 * last test turns the properties of a QObject into attribute strings.
 */
#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>

#include "NMModelController.h"
#include "NMTestComponents.h"

namespace
{
// A file that cannot be opened reads as an empty string, which then fails the comparison with the
// expected record.
QString readAll(const QString& fileName)
{
    QFile f(fileName);
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
    {
        return QString();
    }
    return QString::fromUtf8(f.readAll());
}

const char* const kHeader = "document\n"
                            "\tprefix nm <urn:orvane:model#>\n"
                            "\tprefix img <urn:orvane:imagereader#>\n"
                            "\tprefix db <urn:orvane:tablereader#>\n";
} // namespace

class NMProvenance : public ::testing::Test
{
protected:
    NMProvenance()
    {
        // The notices about repeated statements arrive at debug level, so the logger has to let
        // that level through for them to be counted.
        logger()->setLogLevel(NMLogger::NM_LOG_DEBUG);
        QObject::connect(logger(), &NMLogger::sendLogMsg, [this](const QString& l) { lines << l; });
        fileName = QDir(dir.path()).filePath(QStringLiteral("record.provn"));
    }

    NMLogger* logger() { return ctrl.getLogger(); }

    void prov(NMLogger::NMProvConcept concept, const QStringList& args, QStringList attrs = QStringList())
    {
        logger()->logProvN(concept, args, attrs);
    }

    int countLines(const QString& part) const
    {
        int n = 0;
        for (const QString& l : lines)
        {
            n += l.contains(part) ? 1 : 0;
        }
        return n;
    }

    QTemporaryDir dir;
    QString fileName;
    NMModelController ctrl;
    QStringList lines;
};

TEST_F(NMProvenance, OffOpensNothingAndIgnoresStatements)
{
    // Recording has not been switched on, so the calls below leave neither a file nor a log line.
    // This differs from a closed record with recording on, where writeProv() reports an error.
    ctrl.startProv(fileName, QStringLiteral("root"));
    prov(NMLogger::NM_PROV_AGENT, {"nm:A"});
    ctrl.writeProv(QStringLiteral("agent(nm:B)\n"));
    ctrl.endProv();
    EXPECT_FALSE(QFile::exists(fileName));
    EXPECT_TRUE(lines.isEmpty());
}

TEST_F(NMProvenance, RevisionsOfARewrittenFile)
{
    ctrl.setLogProvOn();
    ctrl.startProv(fileName, QStringLiteral("root"));
    prov(NMLogger::NM_PROV_ENTITY, {"img:a.tif"}, {"nm:FileName=\"a.tif\""});
    prov(NMLogger::NM_PROV_USAGE, {"nm:R_Update-1", "img:a.tif", "t1"});
    // The file is already known as an entity, so writing it again counts as a new revision: the
    // record gets a wasDerivedFrom line from img:a.tif to img:a.tif_r1 in place of wasGeneratedBy,
    // and the time t2 does not appear.
    prov(NMLogger::NM_PROV_GENERATION, {"img:a.tif", "nm:W_Update-1", "t2"});
    // After the generation this names the new revision and is written as entity(img:a.tif_r1),
    // without the attributes. The repeat that follows finds that revision declared and yields just
    // the debug notice counted at the end.
    prov(NMLogger::NM_PROV_ENTITY, {"img:a.tif"}, {"nm:FileName=\"a.tif\""});
    prov(NMLogger::NM_PROV_ENTITY, {"img:a.tif"});
    // A later use is redirected to the latest revision, here img:a.tif_r1.
    prov(NMLogger::NM_PROV_USAGE, {"nm:R2_Update-1", "img:a.tif", "t3"}, {"k=v"});
    prov(NMLogger::NM_PROV_AGENT, {"nm:Aggr"}, {"nm:type='nm:AggrComp'"});
    prov(NMLogger::NM_PROV_AGENT, {"nm:Aggr"});
    // Activities are not checked for repeats, unlike entities and agents: both lines appear in the
    // record.
    prov(NMLogger::NM_PROV_ACTIVITY, {"nm:Aggr_Update-1", "-", "-"});
    prov(NMLogger::NM_PROV_ACTIVITY, {"nm:Aggr_Update-1", "-", "-"});
    prov(NMLogger::NM_PROV_USAGE, {"a", "b", "c"});
    // A derivation starts a revision even for a file not declared before, and it adds the entity
    // line itself. The chain for img:b.tif runs to _r1 and _r2 here and to _r3 with the generation
    // below, each revision derived from the one before; the given sources img:x and img:y are not
    // written.
    prov(NMLogger::NM_PROV_DERIVATION, {"img:b.tif", "img:x", "nm:P_Update-1"}, {"k=v"});
    prov(NMLogger::NM_PROV_DERIVATION, {"img:b.tif", "img:y", "nm:P_Update-2"});
    prov(NMLogger::NM_PROV_GENERATION, {"img:b.tif", "nm:Q_Update-1", "t4"});
    // First sight of this file, so the plain wasGeneratedBy form with its time is kept.
    prov(NMLogger::NM_PROV_GENERATION, {"img:new.tif", "nm:Q_Update-1", "t5"});
    // The "%2" must come out unchanged. It would be taken for a place marker if the name passed
    // through a later QString::arg() call.
    prov(NMLogger::NM_PROV_DERIVATION, {"img:%2.tif", "img:x", "nm:P_Update-1"});
    ctrl.endProv();

    const QString expected =
        QString::fromLatin1(kHeader)
        + QStringLiteral("\tentity(img:a.tif,[nm:FileName=\"a.tif\"])\n"
                         "\tused(nm:R_Update-1, img:a.tif, t1)\n"
                         "\twasDerivedFrom(img:a.tif_r1, img:a.tif, nm:W_Update-1, -, -)\n"
                         "\tentity(img:a.tif_r1)\n"
                         "\tused(nm:R2_Update-1, img:a.tif_r1, t3, [k=v])\n"
                         "\tagent(nm:Aggr,[prov:type='prov:SoftwareAgent',nm:type='nm:AggrComp'])\n"
                         "\tactivity(nm:Aggr_Update-1,-,-)\n"
                         "\tactivity(nm:Aggr_Update-1,-,-)\n"
                         "\tused(a,b,c)\n"
                         "\twasDerivedFrom(img:b.tif_r1, img:b.tif, nm:P_Update-1, -, -, [k=v])\n"
                         "\tentity(img:b.tif_r1)\n"
                         "\twasDerivedFrom(img:b.tif_r2, img:b.tif_r1, nm:P_Update-2, -, -)\n"
                         "\tentity(img:b.tif_r2)\n"
                         "\twasDerivedFrom(img:b.tif_r3, img:b.tif_r2, nm:Q_Update-1, -, -)\n"
                         "\twasGeneratedBy(img:new.tif,nm:Q_Update-1,t5)\n"
                         "\twasDerivedFrom(img:%2.tif_r1, img:%2.tif, nm:P_Update-1, -, -)\n"
                         "\tentity(img:%2.tif_r1)\n"
                         "endDocument");
    EXPECT_EQ(readAll(fileName), expected);
    EXPECT_EQ(countLines("DEBUG: Model Controller: PROV-N issue: 'entity' has already been logged for 'img:a.tif'!"), 1);
    EXPECT_EQ(countLines("DEBUG: Model Controller: PROV-N issue: 'agent' has already been logged for 'nm:Aggr'!"), 1);
}

TEST_F(NMProvenance, ANewRecordReplacesAnOldFileWhole)
{
    {
        QFile old(fileName);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        // The old content is much longer than the new record, so remains of it would show if the
        // file were overwritten without being emptied first.
        old.write(QByteArray(4096, 'x'));
    }
    ctrl.setLogProvOn();
    ctrl.startProv(fileName, QStringLiteral("root"));
    ctrl.endProv();
    EXPECT_EQ(readAll(fileName), QString::fromLatin1(kHeader) + QStringLiteral("endDocument"));

    // closed record: statements are refused with an error
    ctrl.writeProv(QStringLiteral("agent(nm:A)\n"));
    EXPECT_EQ(countLines("ERROR: Model Controller: Failed writing provenance entry - provenance file is closed!"), 1);
    prov(NMLogger::NM_PROV_AGENT, {"nm:A"});
    // The count is still 1: logProvN() on the closed record adds no second message of this kind.
    EXPECT_EQ(countLines("provenance file is closed"), 1);
}

TEST_F(NMProvenance, UnwritableFileIsReported)
{
    ctrl.setLogProvOn();
    // The folder "missing" does not exist and is not created for the record, so opening the file
    // fails.
    ctrl.startProv(QDir(dir.path()).filePath(QStringLiteral("missing/record.provn")), QStringLiteral("root"));
    EXPECT_EQ(countLines("ERROR: Model Controller: Failed creating provenance record: "), 1);
}

TEST_F(NMProvenance, RunWritesASafelyNamedRecordInsideTheWorkspace)
{
    auto* comp = new NMTestComponent(QStringLiteral("Work"));
    ctrl.addComponent(comp);
    // The user ID becomes part of the file name, so path characters in it must not lead out of the
    // workspace. The two leading "../" end up as four underscores and the blank as another,
    // followed by date and time.
    comp->setUserID(QStringLiteral("../../evil/run one"));
    comp->onUpdate = [this] { prov(NMLogger::NM_PROV_AGENT, {"nm:Work"}); };
    ctrl.updateSettings(QStringLiteral("Workspace"), dir.path());
    ctrl.setLogProvOn();

    ctrl.executeModel(QStringLiteral("Work"));

    const QStringList files = QDir(dir.path()).entryList(QDir::Files);
    ASSERT_EQ(files.size(), 1);
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^____evil_run_one_\\d{8}T\\d{6}\\.provn$"))
                    .match(files.first())
                    .hasMatch())
        << files.first().toStdString();
    EXPECT_EQ(readAll(QDir(dir.path()).filePath(files.first())),
              QString::fromLatin1(kHeader) + QStringLiteral("\tagent(nm:Work,[prov:type='prov:SoftwareAgent'])\n"
                                                            "endDocument"));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size(), 0);
}

TEST_F(NMProvenance, RunsWithinOneSecondKeepTheirOwnRecords)
{
    auto* comp = new NMTestComponent(QStringLiteral("Work"));
    ctrl.addComponent(comp);
    ctrl.updateSettings(QStringLiteral("Workspace"), dir.path());
    ctrl.setLogProvOn();
    int run = 0;
    comp->onUpdate = [&] { prov(NMLogger::NM_PROV_AGENT, {QStringLiteral("nm:Run%1").arg(++run)}); };

    // three runs; a second boundary between them may leave two of them with a stamp alone
    QStringList files;
    // The runs must share one time stamp for the suffixes to be tested. If the clock moved on to
    // another second during the three runs, the list is emptied and the attempt repeated, at most
    // three times.
    for (int attempt = 0; attempt < 3 && files.size() < 3; ++attempt)
    {
        for (const QString& f : QDir(dir.path()).entryList(QDir::Files))
        {
            // Records of an earlier attempt would otherwise be counted with the new ones.
            QFile::remove(QDir(dir.path()).filePath(f));
        }
        run = 0;
        const qint64 second = QDateTime::currentSecsSinceEpoch();
        for (int i = 0; i < 3; ++i)
        {
            ctrl.executeModel(QStringLiteral("Work"));
        }
        files = QDir(dir.path()).entryList(QDir::Files, QDir::Name);
        if (QDateTime::currentSecsSinceEpoch() != second)
        {
            files.clear();
        }
    }
    ASSERT_EQ(files.size(), 3) << files.join(QLatin1Char(' ')).toStdString();
    const QRegularExpression name(QStringLiteral("^Work_(\\d{8}T\\d{6})(_2|_3)?\\.provn$"));
    QString contents;
    for (const QString& f : files)
    {
        EXPECT_TRUE(name.match(f).hasMatch()) << f.toStdString();
        contents += readAll(QDir(dir.path()).filePath(f));
    }
    for (int r = 1; r <= 3; ++r)
    {
        // The comma in the pattern ends the agent's name. One match per run shows that no record
        // was overwritten by a later one.
        EXPECT_TRUE(contents.contains(QStringLiteral("agent(nm:Run%1,").arg(r))) << contents.toStdString();
    }
}

TEST_F(NMProvenance, RunWithoutWorkspaceWritesNoRecord)
{
    auto* comp = new NMTestComponent(QStringLiteral("Work"));
    ctrl.addComponent(comp);
    ctrl.setLogProvOn();
    ctrl.executeModel(QStringLiteral("Work"));
    // A record that cannot be created does not stop the model: the component is still updated
    // once.
    EXPECT_EQ(comp->updateCount, 1);
    EXPECT_EQ(countLines("ERROR: Model Controller: Failed creating provenance record: "), 1);
}

// Q_OBJECT in a source file needs the generated .moc file included at its end, or the meta-object
// code is not compiled in.
class NMProvAttributeSource : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString Text MEMBER mText)
    Q_PROPERTY(QStringList Items MEMBER mItems)
    Q_PROPERTY(QList<QStringList> Steps MEMBER mSteps)
    Q_PROPERTY(QList<QList<QStringList>> Nested MEMBER mNested)
    Q_PROPERTY(int Count MEMBER mCount)

public:
    QString mText = QStringLiteral("say \"hi\"");
    QStringList mItems{"a", "b", "c"};
    QList<QStringList> mSteps{{"a", "b"}, {"c"}};
    // The innermost lists are joined by a plain comma, both outer levels by a comma and a blank.
    // This gives "a,b, c, d", in which the two outer levels look alike.
    QList<QList<QStringList>> mNested{{{"a", "b"}, {"c"}}, {{"d"}}};
    int mCount = 7;
};

TEST(NMProvAttributes, PropertiesAsAttributes)
{
    NMModelController ctrl;
    NMProvAttributeSource src;
    src.setObjectName(QStringLiteral("Src"));
    EXPECT_EQ(ctrl.getProvNAttributes(&src),
              QStringList({"nm:objectName=\"Src\"", "nm:Text=\"say hi\"", "nm:Items=\"a,b,c\"",
                           "nm:Steps=\"a,b, c\"", "nm:Nested=\"a,b, c, d\"", "nm:Count=\"7\""}));
}

#include "NMModelControllerProvTest.moc"
