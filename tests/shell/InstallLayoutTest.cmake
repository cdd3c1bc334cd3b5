# Run with cmake -P: installing the engine lays out the executable with its Resources folder beside
# it, the command on the path, the sample clock, the engine's icon in the hicolor theme, and a
# desktop entry that names the installed executable under the prefix it was installed for and the
# icon by its theme name. BUILD_DIR is a configured and built build.
cmake_minimum_required(VERSION 3.25)
set(prefix ${WORK_DIR}/install-layout/usr)
file(REMOVE_RECURSE ${WORK_DIR}/install-layout)
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --component engine --prefix ${prefix}
                RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "the engine could not be installed: ${err}")
endif()
foreach(path lib/quillomatics/Quillomatics lib/quillomatics/Resources/en/Localizable.strings
             lib/quillomatics/Resources/Welcome.widget/Contents/Welcome.zeb
             lib/quillomatics/Resources/Update.widget/Contents/Update.zeb
             share/quillomatics/samples/Clock.widget/Contents/Clock.zeb bin/Quillomatics
             lib/quillomatics/Resources/WidgetsFolder.png share/applications/Quillomatics.desktop
             share/icons/hicolor/16x16/apps/quillomatics.png share/icons/hicolor/32x32/apps/quillomatics.png
             share/icons/hicolor/48x48/apps/quillomatics.png share/icons/hicolor/64x64/apps/quillomatics.png
             share/icons/hicolor/128x128/apps/quillomatics.png
             share/icons/hicolor/256x256/apps/quillomatics.png)
  if(NOT EXISTS ${prefix}/${path})
    message(FATAL_ERROR "not installed: ${path}")
  endif()
endforeach()
file(READ_SYMLINK ${prefix}/bin/Quillomatics target)
if(NOT target STREQUAL "../lib/quillomatics/Quillomatics")
  message(FATAL_ERROR "the command points elsewhere: ${target}")
endif()
file(READ ${prefix}/share/applications/Quillomatics.desktop entry)
if(NOT entry MATCHES "\nExec=\"${prefix}/lib/quillomatics/Quillomatics\" %f\n")
  message(FATAL_ERROR "the desktop entry does not name the installed executable: ${entry}")
endif()
if(NOT entry MATCHES "\nIcon=quillomatics\n")
  message(FATAL_ERROR "the desktop entry does not name the engine's icon: ${entry}")
endif()
file(REMOVE_RECURSE ${WORK_DIR}/install-layout)
