;;; Kestrovale: the user's commands and the legend of marked-up drawings.
;;;
;;; Loaded into every document beside the two modules (kstv_calc.arx and
;;; kstv_ui.arx). The modules never call each other: a comparison is chained
;;; here, through their LISP functions and commands.

;;; --- helpers ---------------------------------------------------------------

;; True when the LISP function `sym' is defined; otherwise tells the user
;; which module has to be loaded first.
(defun kstv_require (sym module)
  (if (type (eval sym))
    T
    (progn
      (princ (strcat "\nKestrovale: " (vl-symbol-name sym)
                     " is not available; load " module " first.\n"))
      nil)))

;; Runs the command `name' of the user-interface module, or says that the
;; module has to be loaded first.
(defun kstv_run (name module)
  (if (kstv_require 'KSTV_UI_VRS module)
    (command name))
  (princ))

;;; --- the comparison --------------------------------------------------------

;; Asks for the two drawings and the kind of comparison, then runs it:
;; a detailed comparison calculates a job and opens its results, a basic
;; comparison overlays both drawings in one new document.
(defun C:Kestrovale-Compare (/ choice result message)
  (if (kstv_require 'KSTV_UI_NEW "kstv_ui.arx")
    (progn
      (setq choice (KSTV_UI_NEW))
      (cond
        ((= choice 0)
         (if (kstv_require 'KSTV_CALC_NEW "kstv_calc.arx")
           (progn
             (setq result (KSTV_CALC_NEW))
             (setq message (nth 2 result))
             (if (and message (/= message ""))
               (KSTV_UI_ALERT message))
             (if (car result)
               (command "KSTV_UI_OPENNEW")))))
        ((= choice 1)
         (command "KSTV_UI_FAST")))))
  (princ))

;;; --- the other commands, one per function of the modules ---------------------

(defun C:Kestrovale-Open () (kstv_run "KSTV_UI_OPENOPEN" "kstv_ui.arx"))
(defun C:Kestrovale-Results () (kstv_run "KSTV_UI_OPENNEW" "kstv_ui.arx"))
(defun C:Kestrovale-Visibility () (kstv_run "KSTV_UI_VIS" "kstv_ui.arx"))
(defun C:Kestrovale-Summary () (kstv_run "KSTV_UI_RSM" "kstv_ui.arx"))
(defun C:Kestrovale-Tables () (kstv_run "KSTV_UI_RTD" "kstv_ui.arx"))
(defun C:Kestrovale-Preferences () (kstv_run "KSTV_UI_PRF" "kstv_ui.arx"))
(defun C:Kestrovale-Help () (kstv_run "KSTV_UI_HLP" "kstv_ui.arx"))
(defun C:Kestrovale-Tips () (kstv_run "KSTV_UI_TIP" "kstv_ui.arx"))
(defun C:Kestrovale-Updates () (kstv_run "KSTV_UI_UPDATES" "kstv_ui.arx"))
(defun C:Kestrovale-About () (kstv_run "KSTV_UI_ABT" "kstv_ui.arx"))

;; Prints the version of each loaded module and whether extended entity data
;; takes part in comparisons.
(defun C:Kestrovale-Version ()
  (if (type KSTV_UI_VRS)
    (princ (strcat "\nKestrovale user interface " (KSTV_UI_VRS))))
  (if (type KSTV_CALC_VRS)
    (princ (strcat "\nKestrovale calculation " (KSTV_CALC_VRS))))
  (if (type KSTV_UI_XDATA)
    (princ (if (KSTV_UI_XDATA)
             "\nExtended entity data is compared."
             "\nExtended entity data is not compared.")))
  (princ "\n")
  (princ))

;;; --- the legend --------------------------------------------------------------

(setq kstv_legend_layer "KSTV_LEGEND")

;; The rectangle the drawing occupies, as (xmin ymin xmax ymax): the drawing's
;; extents when it records them (a single line has no height, a point no size),
;; else the current view, which the module has just zoomed to the extents.
(defun kstv_legend_area (/ lo hi vport centre height width)
  (setq lo (getvar "EXTMIN")
        hi (getvar "EXTMAX"))
  (if (and lo hi
           (<= (car lo) (car hi)) (<= (cadr lo) (cadr hi))
           (< (abs (car lo)) 1.0e19) (< (abs (car hi)) 1.0e19))
    (list (car lo) (cadr lo) (car hi) (cadr hi))
    (progn
      (setq vport  (tblsearch "VPORT" "*ACTIVE")
            centre (getvar "VIEWCTR")
            height (getvar "VIEWSIZE")
            width  (* height (if (cdr (assoc 41 vport)) (cdr (assoc 41 vport)) 1.0)))
      (list (- (car centre) (/ width 2.0)) (- (cadr centre) (/ height 2.0))
            (+ (car centre) (/ width 2.0)) (+ (cadr centre) (/ height 2.0))))))

;; Makes the legend's layer unless the drawing has it.
(defun kstv_legend_make_layer ()
  (if (not (tblsearch "LAYER" kstv_legend_layer))
    (entmake (list '(0 . "LAYER")
                   '(100 . "AcDbSymbolTableRecord")
                   '(100 . "AcDbLayerTableRecord")
                   (cons 2 kstv_legend_layer)
                   '(70 . 0)
                   '(62 . 7)
                   '(6 . "CONTINUOUS")))))

;; One row: a filled swatch in the colour and the label to its right.
(defun kstv_legend_row (x y row colour label / size)
  (setq size (* row 0.7))
  (entmake (list '(0 . "SOLID")
                 (cons 8 kstv_legend_layer)
                 (cons 62 colour)
                 (list 10 x y 0.0)
                 (list 11 (+ x (* 2.0 size)) y 0.0)
                 (list 12 x (+ y size) 0.0)
                 (list 13 (+ x (* 2.0 size)) (+ y size) 0.0)))
  (entmake (list '(0 . "TEXT")
                 (cons 8 kstv_legend_layer)
                 '(62 . 7)
                 (list 10 (+ x (* 2.5 size)) (+ y (* 0.15 size)) 0.0)
                 (cons 40 (* 0.5 row))
                 (cons 1 label))))

;; Draws the legend of the categories `entries' ((block variable label) ...):
;; a row for each category whose block the drawing holds and whose colour
;; variable is set, to the right of the drawing and scaled to its height.
(defun kstv_legend_draw (title entries / area width height row x y colour shown)
  (setq area   (kstv_legend_area)
        width  (- (nth 2 area) (nth 0 area))
        height (- (nth 3 area) (nth 1 area)))
  ;; The legend is about as wide as it is tall: beside a tall, narrow drawing it
  ;; follows the width, beside a flat one (a single line) a quarter of the length.
  (if (> height (* 1.2 width)) (setq height (* 1.2 width)))
  (if (< height (* 0.25 width)) (setq height (* 0.25 width)))
  (if (<= height 0.0) (setq height 10.0))
  (setq row (/ height 12.0)
        x   (+ (nth 2 area) row)
        y   (- (nth 3 area) row))
  (kstv_legend_make_layer)
  (entmake (list '(0 . "TEXT")
                 (cons 8 kstv_legend_layer)
                 '(62 . 7)
                 (list 10 x y 0.0)
                 (cons 40 (* 0.6 row))
                 (cons 1 title)))
  (foreach entry entries
    (setq colour (eval (cadr entry)))
    (if (and (= (type colour) 'STR)
             (> (atoi colour) 0)
             (tblsearch "BLOCK" (car entry)))
      (progn
        (setq y (- y row)
              shown T)
        (kstv_legend_row x y row (atoi colour) (nth 2 entry)))))
  shown)

;; Called by the user-interface module once a detailed marked-up document is
;; built: kstv_clr_odl ... kstv_clr_nun hold the colours, kstv_dir the job.
(defun kstv_define_legend ()
  (kstv_legend_draw
    "Kestrovale"
    '(("KSTV_ODL" kstv_clr_odl "Old drawing: erased")
      ("KSTV_OCH" kstv_clr_och "Old drawing: changed")
      ("KSTV_OUN" kstv_clr_oun "Old drawing: unchanged")
      ("KSTV_NAD" kstv_clr_nad "New drawing: added")
      ("KSTV_NCH" kstv_clr_nch "New drawing: changed")
      ("KSTV_NUN" kstv_clr_nun "New drawing: unchanged")))
  (princ))

;; Called by the basic comparison after it zoomed to the extents:
;; kstv_clr_odl and kstv_clr_nad hold the colours of the two drawings.
(defun kstv_define_legend_basic ()
  (kstv_legend_draw
    "Kestrovale basic comparison"
    '(("KSTV_ODL" kstv_clr_odl "Old drawing")
      ("KSTV_NAD" kstv_clr_nad "New drawing")))
  (princ))

(princ)
