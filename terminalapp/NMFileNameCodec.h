#ifndef NMFILENAMECODEC_H
#define NMFILENAMECODEC_H

#include <QTextCodec>

/*! \brief UTF-8 that keeps every byte: the locale codec of the engine, through which Qt turns
 *  arguments and file names into text and back.
 *
 *  A file system name is a byte string; one that is not UTF-8 (a byte 0xFF, say) would become
 *  U+FFFD and name another file. Here each byte outside a valid UTF-8 sequence becomes the
 *  lone surrogate U+DC00 + byte and turns back into that byte, so that such a file is opened as
 *  it is named. Valid UTF-8 reads and writes as with Qt's own codec.
 */
class NMFileNameCodec : public QTextCodec
{
public:
    /*! Makes the codec Qt's locale codec for the rest of the process. */
    static void install();

    QByteArray name() const override;
    int mibEnum() const override;

protected:
    QString convertToUnicode(const char* in, int length, ConverterState* state) const override;
    QByteArray convertFromUnicode(const QChar* in, int length, ConverterState* state) const override;
};

#endif
