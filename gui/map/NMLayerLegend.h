// The legend a layer owns, apart from the layer that draws with it: the legend chosen from the
// data, the classification and lookup tables of each legend type, the colour ramps, the legend
// rows with their icons, and the legend file of category colours. The layer keeps its legend's
// settings and tables and hands them to the legend, which fills them.
#ifndef NMLAYERLEGEND_H
#define NMLAYERLEGEND_H

#include <array>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include <QColor>
#include <QHash>
#include <QIcon>
#include <QList>
#include <QPixmap>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>

#include "vtkSmartPointer.h"
#include "vtkType.h"

#include "NMLayer.h"

class QAbstractItemModel;
class vtkAbstractArray;
class vtkColorTransferFunction;
class vtkLookupTable;
class vtkScalarsToColors;
class NMVtkLookupTable;

namespace nmlegend
{

/*! The value fields that are no columns: the pixels, a three-band composite, one band of many
 *  (its number follows) and a colour table's columns. */
const QString PixelValues = QStringLiteral("Pixel Values");
const QString Rgb = QStringLiteral("RGB");
const QString BandPrefix = QStringLiteral("Band #");
const QString ColourTable = QStringLiteral("Colour Table");

/*! The colours of a ramp legend's lookup table. */
constexpr int RampColours = 256;

/*! How far outside its range a ramp legend moves a nodata value that lies on a bound. */
constexpr double NodataOffset = 2e-7;

/*! The colour function of \a ramp from the first to the last of \a nodes ([0, 1] with fewer than
 *  two), reversed when \a invert is set, in RampColours discrete colours; a manual ramp has a
 *  colour of \a colours per node (none when their numbers differ). Any ramp without a rule of its
 *  own is grey. */
vtkSmartPointer<vtkColorTransferFunction> colourRamp(NMLayer::NMColourRamp ramp, const QList<double>& nodes,
                                                     const QList<QColor>& colours, bool invert);

/*! The lookup table of a ramp legend: RampColours colours of \a ramp over [\a lower, \a upper],
 *  \a below and \a above for values outside, on a base-10 logarithmic scale when \a log10 is set. */
vtkSmartPointer<NMVtkLookupTable> rampTable(vtkColorTransferFunction* ramp, double lower, double upper,
                                            const QColor& below, const QColor& above, bool log10);

/*! The nodata value a ramp legend over [\a lower, \a upper] keeps when \a requested is asked for
 *  while it holds \a current: a value outside the range as it is, one on a bound moved just
 *  outside (to the side of \a current when both bounds are equal), and one strictly inside
 *  refused (\a current stays), since it would hide valid values. */
double rampNodata(double requested, double lower, double upper, double current);

/*! The mark of a statistic that was not computed. */
constexpr double NotAvailable = -9999;

/*! Copies \a from into \a stats, NotAvailable where it has no value. */
void takeStatistics(const std::vector<double>& from, double (&stats)[7]);

/*! Whether \a stats (minimum, maximum, mean, median, standard deviation, count, sum) hold the
 *  range of real values: a count that was computed decides, and without one a minimum and a
 *  maximum that were. A text column's statistics, which were not computed, hold none. */
bool hasValueRange(const std::vector<double>& stats);

/*! The header text of \a table's column \a col; empty without a table. */
QString columnName(const QAbstractItemModel* table, int col);
/*! The first column of \a table headed \a name, ignoring case; -1 when there is none. */
int columnIndex(const QAbstractItemModel* table, const QString& name);
/*! The type of the value in the first row of \a table's column \a col, which is the column's type;
 *  invalid outside the table. */
QVariant::Type columnType(const QAbstractItemModel* table, int col);

/*! A legend file colour: red, green, blue and alpha from 0 to 1. */
using FileColour = std::array<double, 4>;

/*! Reads a legend file: delimited text with the columns "Category", "red", "green", "blue" and
 *  optionally "alpha" (0 to 255, opaque without the column). Its first row is \a defaultColour,
 *  every row the colour of its category (a later row of a category wins). False, with nothing
 *  changed, when a column or every row is missing. */
bool readFile(const QString& fileName, QHash<QString, FileColour>& colours, FileColour& defaultColour);

/*! Writes the legend file of the categories \a indices, each with the colour of its first lookup
 *  table entry in \a lut, behind a first row of opaque white with an empty category. */
void writeFile(const QString& fileName, vtkLookupTable* lut, const std::map<QString, QVector<int>, CompNumStrings>& indices);

/*! The unique value classification of a layer's features, built feature by feature into a lookup
 *  table of one entry per feature: the first feature of a value gets a random colour, the others
 *  its colour, and a hole repeats the colour of the entry before it, opaque. With index mapping
 *  each entry also records its feature's value as the table's mapped value. */
class UniqueValues
{
public:
    using Indices = std::map<QString, QVector<int>, CompNumStrings>;

    /*! Clears \a indices, which receives every value's entries in feature order. */
    UniqueValues(vtkIdType features, bool indexMapped, Indices& indices);

    void addHole(vtkIdType pos);
    /*! The feature at \a pos of value \a key, recorded as \a recorded with index mapping. */
    void add(vtkIdType pos, const QString& key, double recorded);

    /*! The lookup table, ready for mapping. */
    vtkSmartPointer<NMVtkLookupTable> table();

private:
    void set(vtkIdType pos, double recorded, const double* rgba);

    vtkSmartPointer<NMVtkLookupTable> mTable;
    vtkIdType mFeatures;
    bool mIndexMapped;
    Indices& mIndices;
    std::unordered_map<std::string, Indices::iterator> mSeen;
};

} // namespace nmlegend

/*! \brief The legend of a map layer: it chooses the legend from the layer's data, classifies, builds
 *  the lookup table (and a ramp's colour function) of each legend type, and answers for the legend's
 *  rows, their names, colours and icons.
 *
 *  The layer draws and keeps the legend's settings and tables (State), as an actor keeps its
 *  property and its mapper's lookup table; the legend reads the layer's data through a Source and
 *  fills the State. It holds no layer, so a small table of values is enough to build one.
 */
class NMLayerLegend
{
public:
    /*! The layer's legend settings and tables, which the legend reads and fills. */
    struct State
    {
        NMLayer::NMLegendType& type;
        NMLayer::NMLegendClassType& classType;
        NMLayer::NMColourRamp& ramp;
        QString& valueField;
        QString& descrField;
        QString& indexField;
        double& lower;
        double& upper;
        double& nodata;
        double (&stats)[7];
        long long& numClasses;
        long long& numLegendRows;
        bool& hasClrTab;
        int (&clrTabIdx)[4];
        nmlegend::UniqueValues::Indices& valueIndices;
        bool& useIdxMap;
        bool& invertRamp;
        bool& logRamp;
        vtkSmartPointer<vtkColorTransferFunction>& colourFunction;
        vtkSmartPointer<vtkLookupTable>& lookupTable;
        QColor& lowerMargin;
        QColor& upperMargin;
    };

    /*! The values of one column of the attribute table's records, record by record. */
    class Records
    {
    public:
        virtual ~Records() = default;
        /*! The next record's \a value and, when asked for, its \a index; false at the end or on a
         *  failure, with its \a error text. */
        virtual bool next(QVariant& value, QVariant& index, QString& error) = 0;
    };

    /*! What the legend reads of its layer's data. */
    class Source
    {
    public:
        virtual ~Source() = default;
        virtual bool isImage() const = 0;
        /*! A vector layer of points, which has no legend. */
        virtual bool isPoints() const = 0;
        /*! The attribute table; null without one. */
        virtual QAbstractItemModel* table() const = 0;
        /*! The number of records of the attribute table. */
        virtual long long records() = 0;
        /*! The number of features (cells), at least 1. */
        virtual long long features() const = 0;
        /*! The features' (cells') array \a name; null when there is none. */
        virtual vtkAbstractArray* featureArray(const QString& name) const = 0;
        /*! Per feature, whether it is a hole ring; empty for data without holes. */
        virtual std::vector<bool> holes() const = 0;
        /*! The records' values of \a field, with those of \a index unless it is empty, in record
         *  order; null when they cannot be read. */
        virtual std::unique_ptr<Records> recordValues(const QString& field, const QString& index) = 0;
        /*! The statistics of the value field (minimum, maximum, mean, median, standard deviation,
         *  count, sum). */
        virtual std::vector<double> valueStatistics() = 0;
        /*! The statistics of the pixels in view (images). */
        virtual std::vector<double> windowStatistics() = 0;
        virtual double defaultNodata() = 0;
        virtual unsigned int bands() = 0;
        /*! Images of float or double pixels, which are always coloured by pixel value. */
        virtual bool realPixels() = 0;
        virtual std::vector<int> bandMap() = 0;
        /*! The outline drawn around the legend swatches of vector layers. */
        virtual QColor outline() = 0;
    };

    /*! What a change of a row's colour asks of the layer. */
    enum ColourChange
    {
        NoChange,
        ColoursChanged,
        RampChanged
    };

    using LogError = std::function<void(const QString&)>;

    NMLayerLegend(const State& state, std::unique_ptr<Source> source, LogError logError);

    /*! Point layers have no legend: no rows, and true. */
    bool hasNoLegend();
    /*! Chooses legend type, value field and bounds from the data (the table made before); the
     *  layer maps afterwards. */
    void initiate();
    /*! Takes \a field as value field with its bounds; false when nothing is to be mapped anew. */
    bool setValueField(const QString& field);
    void setLower(double lower);
    void setUpper(double upper);
    void setNodata(double nodata);

    void mapSingleSymbol();
    void mapUniqueValues();
    bool hasColourTable();
    void mapColourTable();
    void mapValueRamp();
    /*! What colours the data: the lookup table, else the colour function (null without both). */
    vtkScalarsToColors* colours() const;
    bool valueColour(double value, double* rgba) const;
    /*! Colours a unique-values legend of features from a legend file's category colours. */
    void applyFile(const QHash<QString, nmlegend::FileColour>& colours, const nmlegend::FileColour& defaultColour);

    QString name(int row) const;
    /*! The records' names are read again at the next need (their table changed). */
    void forgetRecordNames();
    bool colour(int row, double* rgba) const;
    ColourChange setColour(int row, const double* rgba);
    QIcon icon(int row) const;
    QPixmap rampPix(int width, int height, bool topDown, NMLayer::NMColourRamp ramp) const;
    QIcon rampIcon() const;

private:
    void initiateFromTable();
    void initiatePixelValueRamp();
    /*! The nodata end of a single-symbol image legend's table is its upper end. */
    bool nodataAtUpperEnd() const;
    /*! The text of the description column of the record at \a record in key order. */
    QString recordName(int record) const;
    /*! The unique value key of \a value and the value the index map records with it. */
    static QString key(const QVariant& value, bool text, double& recorded);

    State mState;
    std::unique_ptr<Source> mSource;
    LogError mLogError;
    //! the records' texts of the description column mNamesField, read at their first need
    mutable QStringList mNames;
    mutable std::optional<QString> mNamesField;
};

#endif // NMLAYERLEGEND_H
