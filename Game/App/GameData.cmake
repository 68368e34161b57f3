# The start-up's fonts in the build's data folder: the TrueType fallback
# faces ("UserInterface/Fonts/arabic.ttf", "UserInterface/Fonts/gangofchinese.ttf",
# copied from the system's font packages) and the bitmap font
# "userinterface/fonts/bitmap/font_kivastorel.fnt" are made by the target
# gamefonts of tools/bmfontwrite, which is read after this folder: the game's
# data waits for it.
function(kivastorel_font_data_dependencies)
  if(TARGET gamefonts)
    add_dependencies(game_data gamefonts)
  endif()
endfunction()
cmake_language(DEFER DIRECTORY ${PROJECT_SOURCE_DIR} CALL kivastorel_font_data_dependencies)
