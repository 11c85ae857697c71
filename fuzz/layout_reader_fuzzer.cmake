# The player layout reader: layout texts, pictures and pictures inside layouts, without
# windows. The JUCE modules it needs are compiled here with the same instrumentation, so
# the XML parser and the image code it drives are checked too. Needs the plug-in enabled
# (JUCE found, as in the fuzz preset); a longer run:
#   out/fuzz/fuzz/layout_reader_fuzzer -dict=fuzz/layout.dict new out/fuzz/fuzz/layout_corpus
if(NSP_BUILD_PLUGIN)
    find_package(PkgConfig REQUIRED)
    pkg_check_modules(NSP_FUZZ_PNG REQUIRED IMPORTED_TARGET libpng)
    pkg_check_modules(NSP_FUZZ_JPEG REQUIRED IMPORTED_TARGET libjpeg)
    pkg_check_modules(NSP_FUZZ_ZLIB REQUIRED IMPORTED_TARGET zlib)

    add_library(nsp_juce_layout STATIC)
    target_link_libraries(nsp_juce_layout
        PRIVATE
            juce::juce_gui_basics
        PUBLIC
            PkgConfig::NSP_FUZZ_PNG
            PkgConfig::NSP_FUZZ_JPEG
            PkgConfig::NSP_FUZZ_ZLIB
            juce::juce_recommended_config_flags)
    target_compile_definitions(nsp_juce_layout
        PUBLIC
            JUCE_WEB_BROWSER=0
            JUCE_USE_CURL=0
            JUCE_MODAL_LOOPS_PERMITTED=0
        INTERFACE
            $<TARGET_PROPERTY:nsp_juce_layout,COMPILE_DEFINITIONS>)
    target_include_directories(nsp_juce_layout
        INTERFACE
            $<TARGET_PROPERTY:nsp_juce_layout,INCLUDE_DIRECTORIES>)
    target_compile_options(nsp_juce_layout PRIVATE -fsanitize=fuzzer-no-link)
    nsp_apply_sanitizers(nsp_juce_layout)

    set(NSP_LAYOUT_READER_SOURCES
        ${PROJECT_SOURCE_DIR}/editor/CLayoutReader.cpp
        ${PROJECT_SOURCE_DIR}/editor/CLayoutTextGuard.cpp
        ${PROJECT_SOURCE_DIR}/editor/CLayoutValues.cpp
        ${PROJECT_SOURCE_DIR}/editor/CLayoutPicture.cpp
        ${PROJECT_SOURCE_DIR}/editor/CPictureDecoder.cpp
        ${PROJECT_SOURCE_DIR}/editor/CPngPicture.cpp
        ${PROJECT_SOURCE_DIR}/editor/CJpegPicture.cpp)
    nsp_add_fuzzer(layout layout_reader_fuzzer RUNS 5000 SEEDS
        SOURCES ${NSP_LAYOUT_READER_SOURCES}
        LINK nsp_juce_layout nsp_core
        SEED_LINK nsp_juce_layout nsp_core
        OPTIONS -dict=${CMAKE_CURRENT_SOURCE_DIR}/layout.dict)
endif()
