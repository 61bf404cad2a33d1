# Runtime assets live beside the executables under bin/data/assets/<asset path>, the place
# AssetImageLoader reads from (its asset paths begin with "assets/"). The images are drawn here as
# SVG and rendered to the file names the views ask for at build time.
set(VORTELAN_RUNTIME_DIR "${CMAKE_BINARY_DIR}/bin")
set(VORTELAN_ASSET_ROOT "${VORTELAN_RUNTIME_DIR}/data/assets")

add_executable(vortelan_render_svg "${CMAKE_SOURCE_DIR}/tools/render_svg/render_svg.cpp")
target_link_libraries(vortelan_render_svg PRIVATE Qt6::Gui Qt6::Svg)

# name of the output (relative to the asset root), the SVG source, width, height
set(VORTELAN_RENDERED_ASSETS
    "assets/images/logo.png|assets/images/logo.svg|512|512"
    "assets/images/photo_2026-06-17_14-55-21.jpg|assets/images/login_logo.svg|512|512")

set(_asset_outputs)
foreach(entry ${VORTELAN_RENDERED_ASSETS})
    string(REPLACE "|" ";" parts "${entry}")
    list(GET parts 0 out)
    list(GET parts 1 svg)
    list(GET parts 2 w)
    list(GET parts 3 h)
    set(out_path "${VORTELAN_ASSET_ROOT}/${out}")
    add_custom_command(OUTPUT "${out_path}"
        COMMAND ${CMAKE_COMMAND} -E env QT_QPA_PLATFORM=offscreen
                $<TARGET_FILE:vortelan_render_svg> "${CMAKE_SOURCE_DIR}/${svg}" "${out_path}" ${w} ${h}
        DEPENDS vortelan_render_svg "${CMAKE_SOURCE_DIR}/${svg}"
        COMMENT "Rendering ${out}")
    list(APPEND _asset_outputs "${out_path}")
endforeach()
add_custom_target(vortelan_assets ALL DEPENDS ${_asset_outputs})
