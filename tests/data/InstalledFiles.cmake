# SPDX-License-Identifier: GPL-3.0-or-later
# Checks that a tree installed under <root>/usr holds the program and its
# desktop integration, and that these files fit together. Fails the calling
# script at the first fault.

function(read_png_header file out_width out_height out_colour_type)
    file(READ ${file} header HEX OFFSET 16 LIMIT 10)
    string(SUBSTRING ${header} 0 8 width)
    string(SUBSTRING ${header} 8 8 height)
    string(SUBSTRING ${header} 18 2 colour_type)
    math(EXPR width "0x${width}")
    math(EXPR height "0x${height}")
    math(EXPR colour_type "0x${colour_type}")
    set(${out_width} ${width} PARENT_SCOPE)
    set(${out_height} ${height} PARENT_SCOPE)
    set(${out_colour_type} ${colour_type} PARENT_SCOPE)
endfunction()

# The value of <key> in the desktop entry's main group.
function(read_desktop_key file key out)
    file(STRINGS ${file} lines REGEX "^${key}=")
    if(NOT lines)
        message(FATAL_ERROR "${file}: no ${key} key")
    endif()
    list(GET lines 0 line)
    string(REGEX REPLACE "^${key}=" "" value "${line}")
    set(${out} "${value}" PARENT_SCOPE)
endfunction()

# Debian's machine-readable copyright format: the format line, a Files
# paragraph for every file, and the text of each license it names in a
# stand-alone License paragraph.
function(check_copyright_file file)
    file(READ ${file} text)
    if(NOT text MATCHES "^Format: https://www\\.debian\\.org/doc/packaging-manuals/copyright-format/1\\.0/\n")
        message(FATAL_ERROR "${file}: does not start with the copyright format's Format line")
    endif()
    string(REGEX MATCHALL "\n\nFiles: [^\n]+\nCopyright: [^\n]+\nLicense: [^\n]+" paragraphs
           "${text}")
    if(NOT paragraphs MATCHES "\n\nFiles: \\*\n")
        message(FATAL_ERROR "${file}: no 'Files: *' paragraph with Copyright and License")
    endif()
    foreach(paragraph IN LISTS paragraphs)
        string(REGEX REPLACE ".*\nLicense: " "" license "${paragraph}")
        string(REGEX REPLACE "([][+.*?^$()|\\])" "\\\\\\1" pattern "${license}")
        if(NOT text MATCHES "\n\nLicense: ${pattern}\n [^\n]+")
            message(FATAL_ERROR "${file}: no License paragraph with the text of ${license}")
        endif()
    endforeach()
endfunction()

function(check_installed_tree root)
    set(usr ${root}/usr)
    set(hicolor ${usr}/share/icons/hicolor)
    set(desktop ${usr}/share/applications/org.pulmetra.Pulmetra.desktop)
    foreach(file IN ITEMS
            bin/pulmetra
            share/applications/org.pulmetra.Pulmetra.desktop
            share/metainfo/org.pulmetra.Pulmetra.metainfo.xml
            share/icons/hicolor/32x32/apps/org.pulmetra.Pulmetra.png
            share/icons/hicolor/48x48/apps/org.pulmetra.Pulmetra.png
            share/icons/hicolor/scalable/apps/org.pulmetra.Pulmetra.svg
            share/man/man1/pulmetra.1.gz
            share/doc/pulmetra/copyright)
        if(NOT EXISTS ${usr}/${file})
            message(FATAL_ERROR "not installed: ${usr}/${file}")
        endif()
    endforeach()

    # Each bitmap sits in the folder of its size, in the 256 colours of a palette.
    foreach(size IN ITEMS 32 48)
        set(png ${hicolor}/${size}x${size}/apps/org.pulmetra.Pulmetra.png)
        read_png_header(${png} width height colour_type)
        if(NOT width EQUAL size OR NOT height EQUAL size OR NOT colour_type EQUAL 3)
            message(FATAL_ERROR "${png}: ${width}x${height}, colour type ${colour_type}; "
                                "expected ${size}x${size} with a palette (colour type 3)")
        endif()
    endforeach()

    # A launcher finds the program and its icons by the names the entry gives.
    read_desktop_key(${desktop} Exec exec)
    string(REGEX REPLACE " .*" "" program "${exec}")
    if(NOT EXISTS ${usr}/bin/${program})
        message(FATAL_ERROR "${desktop}: Exec names ${program}, not installed in bin")
    endif()
    read_desktop_key(${desktop} Icon icon)
    foreach(icon_file IN ITEMS 32x32/apps/${icon}.png 48x48/apps/${icon}.png scalable/apps/${icon}.svg)
        if(NOT EXISTS ${hicolor}/${icon_file})
            message(FATAL_ERROR "${desktop}: Icon names ${icon}, but ${hicolor}/${icon_file} is missing")
        endif()
    endforeach()

    check_copyright_file(${usr}/share/doc/pulmetra/copyright)

    # The program loads its window from where the module was installed.
    if(WITH_QT)
        file(GLOB_RECURSE modules ${usr}/lib/pulmetra-window.so)
        if(NOT modules)
            message(FATAL_ERROR "not installed: the window's module pulmetra-window.so")
        endif()
        execute_process(
            COMMAND ${CMAKE_COMMAND} -E env --unset=DISPLAY --unset=WAYLAND_DISPLAY
                    --unset=WAYLAND_SOCKET --unset=QT_QPA_PLATFORM ${usr}/bin/pulmetra
            INPUT_FILE /dev/null RESULT_VARIABLE status OUTPUT_VARIABLE output
            ERROR_VARIABLE output)
        if(NOT status EQUAL 2 OR NOT output MATCHES "^pulmetra: cannot open the window: [^\n]*DISPLAY"
           OR output MATCHES "module")
            message(FATAL_ERROR "installed pulmetra without a display: status ${status}, "
                                "printed '${output}'")
        endif()
    endif()

    # Software centres read the metainfo together with the entry it launches.
    execute_process(COMMAND appstreamcli validate-tree --no-net --strict ${root}
                    RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE output)
    if(NOT status EQUAL 0)
        message(FATAL_ERROR "appstreamcli validate-tree ${root} failed:\n${output}")
    endif()
endfunction()
