#ifndef NMITKDATAOBJECTWRAPPER_H
#define NMITKDATAOBJECTWRAPPER_H

#include <array>

#include <QObject>
#include <QSharedPointer>
#include <QString>

#include "itkSmartPointer.h"
#include "otbImageIOBase.h"

namespace itk
{
class DataObject;
class ProcessObject;
}
namespace otb
{
class AttributeTable;
}

/** \brief The unit of data passed between model components: an image, an attribute table or
 *  both, with the pixel component type, dimension and band counts and RGB flag that select the
 *  typed code for the image; in streaming mode the image is read through a buffer of its own.
 *
 * Always held by QSharedPointer and never given a Qt parent; copies share image and table.
 */
class NMItkDataObjectWrapper : public QObject
{
    Q_OBJECT
    Q_PROPERTY(NMItkDataObjectWrapper::NMComponentType NMComponentType READ getNMComponentType WRITE setNMComponentType)
    Q_PROPERTY(unsigned int NumDimensions READ getNumDimensions WRITE setNumDimensions)
    Q_PROPERTY(unsigned int NumBands READ getNumBands WRITE setNumBands)

public:
    // a fixed underlying type: the property system may store any int here before the setter
    // refuses it
    enum NMComponentType : int
    {
        NM_UNKNOWN = 0,
        NM_UCHAR,
        NM_CHAR,
        NM_USHORT,
        NM_SHORT,
        NM_UINT,
        NM_INT,
        NM_ULONG,
        NM_LONG,
        NM_ULONGLONG,
        NM_LONGLONG,
        NM_FLOAT,
        NM_DOUBLE,
        NM_STRING
    };
    Q_ENUM(NMComponentType)

    enum NMRegionType
    {
        NM_BUFFERED_REGION = 0,
        NM_REQUESTED_REGION,
        NM_LARGESTPOSSIBLE_REGION
    };
    Q_ENUM(NMRegionType)

    // The parent arguments are ignored: shared pointers own wrappers, never a Qt parent.
    explicit NMItkDataObjectWrapper(QObject* parent = nullptr);
    NMItkDataObjectWrapper(QObject* parent, QString str);
    NMItkDataObjectWrapper(QObject* parent, itk::DataObject* obj, otb::ImageIOBase::IOComponentType type,
                           unsigned int numDims, unsigned int numBands);
    NMItkDataObjectWrapper(const NMItkDataObjectWrapper& other);
    NMItkDataObjectWrapper& operator=(const NMItkDataObjectWrapper& other);
    ~NMItkDataObjectWrapper() override;

    itk::DataObject* getDataObject() const { return mDataObject.GetPointer(); }
    void setDataObject(itk::DataObject* obj);

    itk::SmartPointer<otb::AttributeTable> getOTBTab() const;
    void setOTBTab(itk::SmartPointer<otb::AttributeTable> tab);

    NMComponentType getNMComponentType() const { return mNMComponentType; }
    void setNMComponentType(NMComponentType type);

    unsigned int getNumDimensions() const { return mNumDimensions; }
    void setNumDimensions(unsigned int numDims);

    unsigned int getNumBands() const { return mNumBands; }
    void setNumBands(unsigned int numBands);

    bool getIsRGBImage() const { return mIsRGBImage; }
    void setIsRGBImage(bool rgb) { mIsRGBImage = rgb; }

    bool getIsStreaming() const { return mbIsStreaming; }
    /** Switching on puts a buffer filter in front of the image; switching off only clears the flag. */
    void setIsStreaming(bool streaming);

    const QString& getStringObject() const { return mStringObject; }
    void setStringObject(const QString& str) { mStringObject = str; }

    otb::ImageIOBase::IOComponentType getItkComponentType() const;
    /** Sets the component type from an image IO code; emits nothing. */
    void setItkComponentType(otb::ImageIOBase::IOComponentType type);

    /** The IO code of a component type: 64-bit types give ULONG and LONG, unknown and string 0. */
    static otb::ImageIOBase::IOComponentType mapNMToItkComponentType(NMComponentType type);
    /** The component type of an IO code: 1 to 8 keep their number, FLOAT and DOUBLE give NM_FLOAT
     *  and NM_DOUBLE, anything else NM_UNKNOWN. */
    static NMComponentType mapItkToNMComponentType(otb::ImageIOBase::IOComponentType type);
    static const QString getComponentTypeString(NMItkDataObjectWrapper::NMComponentType type);
    /** Compared without regard to case; "unknown", "string" and any other text give NM_UNKNOWN. */
    static NMComponentType getComponentTypeFromString(const QString& str);

    /** \a region points to an itk::ImageRegion of the image's dimension. */
    void setImageRegion(NMItkDataObjectWrapper::NMRegionType regType, void* region);
    /** \a origin holds at least as many values as the image has dimensions. */
    void setImageOrigin(const double* origin);
    /** Spacing per dimension, negative where the direction's diagonal is; 0 beyond the image's dimension. */
    void getSignedImageSpacing(std::array<double, 3ul>& spacing);

signals:
    void nmChanged();

protected:
    void setupBufferFilter();
    void createBufferFilterInstance();
    void setBufferFilterInput();
    itk::DataObject* getBufferFilterOutput();

private:
    /** Runs func(NMTypeTag<NMItkDataObjectWrapper_Internal<T, D>>()) for the wrapper's type and dimension. */
    template <class TFunc>
    bool dispatch(TFunc&& func);

    itk::SmartPointer<itk::DataObject> mDataObject;
    itk::SmartPointer<itk::ProcessObject> mItkProcess;
    itk::SmartPointer<otb::AttributeTable> mOTBTab;
    NMComponentType mNMComponentType = NM_UNKNOWN;
    unsigned int mNumDimensions = 1;
    unsigned int mNumBands = 0;
    bool mIsRGBImage = false;
    bool mbIsStreaming = false;
    QString mStringObject;
};

#endif
