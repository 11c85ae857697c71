// nsp-render built without the plug-in (NSP_BUILD_PLUGIN off): --plugin is refused.
#include "tools/render/NPluginRender.h"

std::unique_ptr<NRenderTarget> openPluginTarget (const NRenderCommand&, std::string& error)
{
    error = "this nsp-render was built without the plug-in (NSP_BUILD_PLUGIN=OFF); --plugin is not available";
    return nullptr;
}
