/*
 * Maps a pixel type to its spelling at compile time; the primary template has no body, so using a
 * type without a specialisation fails to compile.
 */
#ifndef NMPIXELTYPENAMES_H
#define NMPIXELTYPENAMES_H

/** The C++ spelling of a pixel type, to compare what a dispatch chose with what a test expects. */
template <class T>
struct NMPixelTypeName;

/* #T makes a string of the argument as written: unsigned char gives "unsigned char". */
#define NM_TEST_PIXEL_NAME(T)                                                                                \
    template <>                                                                                              \
    struct NMPixelTypeName<T>                                                                                \
    {                                                                                                        \
        static constexpr const char* name = #T;                                                              \
    };
/* char is a type distinct from unsigned char, so both need an entry. */
NM_TEST_PIXEL_NAME(unsigned char)
NM_TEST_PIXEL_NAME(char)
NM_TEST_PIXEL_NAME(unsigned short)
NM_TEST_PIXEL_NAME(short)
NM_TEST_PIXEL_NAME(unsigned int)
NM_TEST_PIXEL_NAME(int)
NM_TEST_PIXEL_NAME(unsigned long)
NM_TEST_PIXEL_NAME(long)
NM_TEST_PIXEL_NAME(float)
NM_TEST_PIXEL_NAME(double)
#undef NM_TEST_PIXEL_NAME

#endif
