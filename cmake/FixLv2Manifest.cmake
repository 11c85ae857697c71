# Run as: cmake -DBUNDLE=PATH/NSPWin.lv2 -P FixLv2Manifest.cmake
# Mends what JUCE 7.0.5's LV2 manifest writer gets wrong, so that the bundle's description
# is valid LV2 (lv2_validate) and hosts read it as meant:
# - the plug-in is also a doap:Project, the class the maintainer and release belong to;
# - the maintainer's address is a mailto: address, not a path relative to the bundle;
# - parameters are no ports, so they name no port group;
# - the editor's noUserResize is a feature and the options interface extension data, not
#   the other way round;
# - each output group carries its name as rdfs:label too, which hosts read as the group's
#   name (Ardour makes one bus per port otherwise: 32 mono busses instead of 16 pairs).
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

# The groups' labels: every "lv2:name" line of an output group, followed by the same text
# as rdfs:label.
file(READ "${BUNDLE}/dsp.ttl" dsp)
string(REGEX MATCHALL "\ta pg:OutputGroup ;\n\tlv2:name \"[^\"]*\" ;\n" groups "${dsp}")
list(LENGTH groups groupCount)
if(groupCount EQUAL 0)
    message(FATAL_ERROR "${BUNDLE}/dsp.ttl: the LV2 manifest names no output group to label")
endif()
string(REGEX REPLACE "(\ta pg:OutputGroup ;\n\tlv2:name (\"[^\"]*\") ;\n)" "\\1\trdfs:label \\2 ;\n" dsp "${dsp}")
file(WRITE "${BUNDLE}/dsp.ttl" "${dsp}")
