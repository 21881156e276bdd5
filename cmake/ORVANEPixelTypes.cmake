# orvane_add_pixel_type_sources(<target> <file.cpp.in>)
# Generates one translation unit per pixel type of NM_FOR_EACH_PIXEL_TYPE (otbsuppl/core/nmPixelTypes.h)
# from <file.cpp.in>, where @NM_PIXEL_TYPE_CODE@ is the type's otb::ImageIOBase enumerator (so
# NMPixelTypeOf<otb::ImageIOBase::@NM_PIXEL_TYPE_CODE@>::Type is the type), and adds them to <target>;
# the typed instances of one type then compile in parallel with the others'.
include_guard(GLOBAL)

function(orvane_add_pixel_type_sources target template)
  get_filename_component(base ${template} NAME_WE)
  get_filename_component(template ${template} ABSOLUTE)
  foreach(NM_PIXEL_TYPE_CODE UCHAR CHAR USHORT SHORT UINT INT ULONG LONG FLOAT DOUBLE)
    set(out ${CMAKE_CURRENT_BINARY_DIR}/${base}_${NM_PIXEL_TYPE_CODE}.cpp)
    configure_file(${template} ${out} @ONLY)
    target_sources(${target} PRIVATE ${out})
  endforeach()
endfunction()
