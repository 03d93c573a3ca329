# The folders of app/ from the bottom up, and the folders each may include besides its own.
# A folder may only name folders above it in this list, so the direction of use has no cycles.
# Where a lower folder must trigger a higher one, it takes a callback wired in gui/assembly.
set(VQ_LAYERS
  core
  database
  shell
  source
  musicbrainz
  playback
  organizer
  library
  floppy
  maintenance
  dashboard
  gui/theme
  gui/widgets
  gui/shell
  gui/settings
  gui/source
  gui/organizer
  gui/library
  gui/floppy
  gui/dashboard
  gui/assembly)

set(VQ_ENGINES core database shell source musicbrainz playback organizer library floppy maintenance
    dashboard)
set(VQ_PAGE_BASE ${VQ_ENGINES} gui/theme gui/widgets gui/shell)

set(VQ_USES_core)
set(VQ_USES_database core)
set(VQ_USES_shell core database)
set(VQ_USES_source core database shell)
set(VQ_USES_musicbrainz core database shell source)
set(VQ_USES_playback core database shell)
set(VQ_USES_organizer core database shell source musicbrainz)
set(VQ_USES_library core database shell source musicbrainz playback organizer)
set(VQ_USES_floppy core database shell source organizer library)
set(VQ_USES_maintenance core database shell source musicbrainz playback organizer library)
set(VQ_USES_dashboard core database shell source musicbrainz playback organizer library floppy
    maintenance)
set(VQ_USES_gui/theme core shell)
set(VQ_USES_gui/widgets ${VQ_ENGINES} gui/theme)
set(VQ_USES_gui/shell ${VQ_ENGINES} gui/theme gui/widgets)
# Page folders never include each other.
set(VQ_USES_gui/settings ${VQ_PAGE_BASE})
set(VQ_USES_gui/source ${VQ_PAGE_BASE})
set(VQ_USES_gui/organizer ${VQ_PAGE_BASE})
set(VQ_USES_gui/library ${VQ_PAGE_BASE})
set(VQ_USES_gui/floppy ${VQ_PAGE_BASE})
set(VQ_USES_gui/dashboard ${VQ_PAGE_BASE})
# Where the application is assembled: start-up, the page registry and the callbacks between
# engines.
set(VQ_USES_gui/assembly ${VQ_PAGE_BASE} gui/source gui/organizer gui/library gui/floppy
    gui/settings gui/dashboard)
