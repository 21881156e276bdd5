-- 24 plots of a small catchment: area in hectares, the current land use, and per option
-- (crop, forest, pasture) the yearly profit and the yearly cost of one hectare.
CREATE TABLE plots (rowidx INTEGER PRIMARY KEY, area REAL, landuse TEXT,
  profit_crop REAL, profit_forest REAL, profit_pasture REAL,
  cost_crop REAL, cost_forest REAL, cost_pasture REAL);
BEGIN;
INSERT INTO plots VALUES (0, 5.2, 'pasture', 318, 119, 157, 152, 27, 52);
INSERT INTO plots VALUES (1, 7.1, 'forest', 304, 106, 156, 125, 28, 83);
INSERT INTO plots VALUES (2, 3.2, 'pasture', 327, 118, 235, 155, 28, 89);
INSERT INTO plots VALUES (3, 2.5, 'crop', 403, 97, 163, 127, 26, 83);
INSERT INTO plots VALUES (4, 3.8, 'forest', 370, 118, 184, 153, 21, 52);
INSERT INTO plots VALUES (5, 4.1, 'pasture', 382, 106, 178, 155, 29, 62);
INSERT INTO plots VALUES (6, 9.9, 'crop', 384, 95, 202, 152, 38, 79);
INSERT INTO plots VALUES (7, 4.9, 'forest', 418, 87, 188, 165, 23, 70);
INSERT INTO plots VALUES (8, 2.4, 'pasture', 380, 126, 202, 173, 26, 78);
INSERT INTO plots VALUES (9, 7.9, 'crop', 370, 107, 226, 177, 29, 77);
INSERT INTO plots VALUES (10, 2.6, 'pasture', 384, 119, 239, 169, 26, 65);
INSERT INTO plots VALUES (11, 8.7, 'pasture', 303, 108, 165, 127, 21, 81);
INSERT INTO plots VALUES (12, 3.3, 'crop', 198, 103, 137, 125, 29, 72);
INSERT INTO plots VALUES (13, 10.8, 'forest', 239, 132, 105, 145, 27, 85);
INSERT INTO plots VALUES (14, 11.6, 'pasture', 191, 91, 103, 134, 30, 74);
INSERT INTO plots VALUES (15, 4.6, 'pasture', 180, 105, 110, 154, 39, 78);
INSERT INTO plots VALUES (16, 7.2, 'forest', 224, 121, 93, 174, 36, 85);
INSERT INTO plots VALUES (17, 10.0, 'pasture', 208, 104, 96, 158, 21, 53);
INSERT INTO plots VALUES (18, 4.1, 'crop', 192, 100, 93, 120, 23, 54);
INSERT INTO plots VALUES (19, 5.6, 'forest', 182, 132, 123, 129, 25, 64);
INSERT INTO plots VALUES (20, 5.6, 'pasture', 189, 131, 144, 148, 30, 53);
INSERT INTO plots VALUES (21, 3.0, 'crop', 205, 96, 135, 130, 20, 88);
INSERT INTO plots VALUES (22, 7.3, 'forest', 191, 113, 91, 152, 40, 85);
INSERT INTO plots VALUES (23, 9.0, 'pasture', 199, 102, 99, 166, 31, 81);
COMMIT;
