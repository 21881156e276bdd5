#ifndef NMLOG_H
#define NMLOG_H

#include <iostream>
#include <sstream>

// One-line diagnostics on the standard error stream for places that have no logger:
// "WARNING - <context>::<function>, l. <line>: <message>". The message is a stream
// expression, so callers can write NMWarn(ctx, << "value " << v).
// NM_DIAG_TEXT writes the line, without its end, into the stream \a out. The _AT forms give
// the line number themselves, for a line whose number log readers know it by.
#define NM_DIAG_TEXT_AT(out, prefix, context, line, msg)                                      \
    out << prefix << context << "::" << __FUNCTION__ << ", l. " << (line) << ": " msg
#define NM_DIAG_TEXT(out, prefix, context, msg) NM_DIAG_TEXT_AT(out, prefix, context, __LINE__, msg)

#define NM_DIAG_LINE_AT(prefix, context, line, msg)                                           \
    do                                                                                         \
    {                                                                                          \
        std::ostringstream nm_diag_stream;                                                     \
        NM_DIAG_TEXT_AT(nm_diag_stream, prefix, context, line, msg);                           \
        std::cerr << nm_diag_stream.str() << std::endl;                                        \
    } while (0)
#define NM_DIAG_LINE(prefix, context, msg) NM_DIAG_LINE_AT(prefix, context, __LINE__, msg)

#define NMWarn(context, msg) NM_DIAG_LINE("WARNING - ", context, msg)
#define NMErr(context, msg) NM_DIAG_LINE("ERROR - ", context, msg)
#define NMErrAt(context, line, msg) NM_DIAG_LINE_AT("ERROR - ", context, line, msg)

#endif
