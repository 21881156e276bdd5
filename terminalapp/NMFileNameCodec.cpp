#include "NMFileNameCodec.h"

namespace
{
constexpr ushort kEscapeBase = 0xDC00;

/*! The length of the valid UTF-8 sequence at \a in (at most \a left bytes), or 0. */
int sequenceLength(const uchar* in, int left, uint& code)
{
    const uchar lead = in[0];
    int length = 0;
    uint min = 0;
    if (lead < 0x80)
    {
        code = lead;
        return 1;
    }
    if ((lead & 0xE0) == 0xC0)
    {
        length = 2;
        code = lead & 0x1F;
        min = 0x80;
    }
    else if ((lead & 0xF0) == 0xE0)
    {
        length = 3;
        code = lead & 0x0F;
        min = 0x800;
    }
    else if ((lead & 0xF8) == 0xF0)
    {
        length = 4;
        code = lead & 0x07;
        min = 0x10000;
    }
    else
    {
        return 0;
    }
    if (length > left)
    {
        return 0;
    }
    for (int i = 1; i < length; ++i)
    {
        if ((in[i] & 0xC0) != 0x80)
        {
            return 0;
        }
        code = (code << 6) | (in[i] & 0x3F);
    }
    // overlong forms, surrogates and values beyond Unicode are no valid UTF-8
    if (code < min || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
    {
        return 0;
    }
    return length;
}
} // namespace

void NMFileNameCodec::install()
{
    // Qt keeps the codecs it is given for the life of the process
    static NMFileNameCodec* codec = new NMFileNameCodec();
    QTextCodec::setCodecForLocale(codec);
}

QByteArray NMFileNameCodec::name() const
{
    return QByteArrayLiteral("UTF-8-escaped-bytes");
}

int NMFileNameCodec::mibEnum() const
{
    // no registered character set: a private number
    return -4242;
}

QString NMFileNameCodec::convertToUnicode(const char* in, int length, ConverterState* /*state*/) const
{
    QString text;
    text.reserve(length);
    const auto* bytes = reinterpret_cast<const uchar*>(in);
    int i = 0;
    while (i < length)
    {
        uint code = 0;
        const int n = sequenceLength(bytes + i, length - i, code);
        if (n == 0)
        {
            text.append(QChar(static_cast<ushort>(kEscapeBase + bytes[i])));
            ++i;
            continue;
        }
        if (QChar::requiresSurrogates(code))
        {
            text.append(QChar(QChar::highSurrogate(code)));
            text.append(QChar(QChar::lowSurrogate(code)));
        }
        else
        {
            text.append(QChar(static_cast<ushort>(code)));
        }
        i += n;
    }
    return text;
}

QByteArray NMFileNameCodec::convertFromUnicode(const QChar* in, int length, ConverterState* /*state*/) const
{
    QByteArray bytes;
    bytes.reserve(length);
    int i = 0;
    while (i < length)
    {
        const ushort unit = in[i].unicode();
        // an escaped byte: a lone low surrogate that stands for a byte of 0x80 or above
        if (unit >= kEscapeBase + 0x80 && unit <= kEscapeBase + 0xFF
            && (i == 0 || !in[i - 1].isHighSurrogate()))
        {
            bytes.append(static_cast<char>(unit - kEscapeBase));
            ++i;
            continue;
        }
        const int n = (in[i].isHighSurrogate() && i + 1 < length && in[i + 1].isLowSurrogate()) ? 2 : 1;
        bytes.append(QString(in + i, n).toUtf8());
        i += n;
    }
    return bytes;
}
