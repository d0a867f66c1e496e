# `make package`: a Debian package of what `make install` puts under /usr.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME quillmark)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "Quillmark developers <quillmark@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "SQL query tool")
set(CPACK_PACKAGE_DESCRIPTION "Quillmark signs in to a database through a named alias, shows its tables in a tree, edits a table's rows with cached changes, runs SQL in query tabs on their own threads and exports results to text, SQL scripts or DBF tables.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
set(CPACK_DEBIAN_PACKAGE_SECTION database)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The libraries the executable links come from dpkg-shlibdeps; the window needs a Qt platform
# plugin, which libqt6gui6 only recommends, and QtKeychain loads libsecret only at run time.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins, libsecret-1-0")
# Each database driver is a Qt SQL plugin a user may leave out; the fonts draw the default editor
# font and CJK text.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "libqt6sql6-sqlite, libqt6sql6-psql, libqt6sql6-mysql, libqt6sql6-odbc, libqt6sql6-ibase, fonts-liberation, fonts-wqy-microhei")
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "unixodbc, libsqliteodbc, odbc-postgresql")
include(CPack)
