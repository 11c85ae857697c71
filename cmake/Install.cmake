# What `cmake --install` puts where, and the Debian package built from it (`cpack -G DEB`).
# Plug-ins go where Linux hosts look for them: lib/vst3 and lib/lv2 under the prefix (never
# a multiarch library folder), the Standalone and the tools in bin, with a menu entry and
# an icon for the Standalone.
if(NOT NSP_BUILD_PLUGIN OR NSP_PLUGIN_TESTS_ONLY)
    return()
endif()

# Before anything is copied: a prefix that cannot be written fails the install naming it,
# with nothing half-written. The nearest folder that exists must be a writable folder.
install(CODE [[
    set(nsp_prefix "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}")
    set(nsp_existing "${nsp_prefix}")
    while(NOT EXISTS "${nsp_existing}")
        get_filename_component(nsp_existing "${nsp_existing}" DIRECTORY)
    endwhile()
    execute_process(COMMAND test -d "${nsp_existing}" -a -w "${nsp_existing}" RESULT_VARIABLE nsp_not_writable)
    if(nsp_not_writable)
        message(FATAL_ERROR "Cannot install into ${nsp_prefix}: ${nsp_existing} is not a folder this user may write to")
    endif()
]])

install(DIRECTORY "$<GENEX_EVAL:$<TARGET_PROPERTY:NSPWin_VST3,JUCE_PLUGIN_ARTEFACT_FILE>>"
    DESTINATION lib/vst3 USE_SOURCE_PERMISSIONS)
install(DIRECTORY "$<GENEX_EVAL:$<TARGET_PROPERTY:NSPWin_LV2,LIBRARY_OUTPUT_DIRECTORY>>"
    DESTINATION lib/lv2 USE_SOURCE_PERMISSIONS)
install(TARGETS NSPWin_Standalone nsp-render nsp-tool RUNTIME DESTINATION bin)
install(FILES ${PROJECT_SOURCE_DIR}/packaging/nspwin.desktop DESTINATION share/applications)
install(FILES ${PROJECT_SOURCE_DIR}/packaging/nspwin.svg DESTINATION share/icons/hicolor/scalable/apps)

set(CPACK_PACKAGE_NAME NSPWin)
set(CPACK_PACKAGE_VENDOR "Qarsten Instrument Sounds")
set(CPACK_PACKAGE_CONTACT "Qarsten Instrument Sounds <support@qarsten.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Sample-playback instrument: VST3 and LV2 plug-ins, standalone program and tools")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_PACKAGE_NAME nspwin)
set(CPACK_DEBIAN_PACKAGE_SECTION sound)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The Standalone opens libjack itself when a JACK server runs, so no library dependency
# names it; PipeWire's JACK serves as well.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "libjack-jackd2-0 | libjack0 | pipewire-jack")
execute_process(COMMAND dpkg --print-architecture OUTPUT_VARIABLE NSP_DEB_ARCHITECTURE OUTPUT_STRIP_TRAILING_WHITESPACE)
set(CPACK_DEBIAN_FILE_NAME NSPWin_${PROJECT_VERSION}_${NSP_DEB_ARCHITECTURE}.deb)
include(CPack)
