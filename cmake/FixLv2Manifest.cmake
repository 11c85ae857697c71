# Run as: cmake -DBUNDLE=PATH/NSPWin.lv2 -P FixLv2Manifest.cmake
# Mends what JUCE 7.0.5's LV2 manifest writer gets wrong, so that the bundle's description
# is valid LV2 (lv2_validate) and hosts read it as meant:
# - the plug-in is also a doap:Project, the class the maintainer and release belong to;
# - the maintainer's address is a mailto: address, not a path relative to the bundle;
# - parameters are no ports, so they name no port group;
# - the editor's noUserResize is a feature and the options interface extension data, not
#   the other way round.
# Every text mended must be found: a framework that writes another manifest stops the build
# here instead of shipping a half-mended one.
cmake_minimum_required(VERSION 3.22)

# Replaces before by after in the bundle's file; the texts hold semicolons, so each pair is
# passed on its own rather than as a list.
function(nsp_mend file_name before after)
    set(path "${BUNDLE}/${file_name}")
    file(READ "${path}" text)
    string(FIND "${text}" "${before}" at)
    if(at EQUAL -1)
        message(FATAL_ERROR "${path}: the LV2 manifest has no \"${before}\" to mend")
    endif()
    string(REPLACE "${before}" "${after}" text "${text}")
    file(WRITE "${path}" "${text}")
endfunction()

set(tab "\t")
nsp_mend(dsp.ttl "${tab}a lv2:InstrumentPlugin ;\n" "${tab}a lv2:InstrumentPlugin , doap:Project ;\n")
nsp_mend(dsp.ttl "foaf:mbox <" "foaf:mbox <mailto:")
nsp_mend(dsp.ttl "\n${tab}pg:group plug:paramgroup_instrument ;\n" "\n")
nsp_mend(ui.ttl "lv2:extensionData\n${tab}${tab}ui:idleInterface ,\n${tab}${tab}opts:interface ,\n${tab}${tab}ui:noUserResize ,\n"
    "lv2:extensionData\n${tab}${tab}ui:idleInterface ,\n${tab}${tab}opts:interface ,\n")
nsp_mend(ui.ttl "lv2:optionalFeature\n${tab}${tab}ui:noUserResize ,\n${tab}${tab}opts:interface ,\n"
    "lv2:optionalFeature\n${tab}${tab}ui:noUserResize ,\n")
