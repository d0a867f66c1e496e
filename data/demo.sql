-- The demo database that `make run` builds: a small shop with customers, products, orders,
-- their lines, notes with long text, and a generated table of readings.
PRAGMA journal_mode = OFF;
PRAGMA synchronous = OFF;
BEGIN;

CREATE TABLE customers (
    id          INTEGER PRIMARY KEY,
    name        VARCHAR(60) NOT NULL,
    city        VARCHAR(40),
    email       VARCHAR(80),
    born        DATE,
    credit      NUMERIC(12,2) DEFAULT 0,
    created_at  TIMESTAMP NOT NULL
);
CREATE UNIQUE INDEX customers_email ON customers (email);
CREATE INDEX customers_city_name ON customers (city, name COLLATE NOCASE);

INSERT INTO customers VALUES
 (1, 'Ada Lovelace',        'London',   'ada@example.org',     '1815-12-10', 1250.50, '2024-01-15 09:30:00'),
 (2, 'Иван Петров',         'Москва',   'ivan@example.ru',     '1980-03-01',   99.99, '2024-02-29 13:14:15.123'),
 (3, 'Ольга Соколова',      'Київ',     NULL,                  NULL,            0.00, '2024-03-10 18:00:00'),
 (4, 'José Ñúñez',          'Sevilla',  'jose@example.es',     '1990-07-04', -15.75,  '2024-04-01 08:05:09'),
 (5, 'Zoë Müller',          'Zürich',   'zoe@example.ch',      '1975-11-30', 100000000.01, '2024-05-20 23:59:59'),
 (6, '李小龙',               NULL,       'lee@example.cn',      '1940-11-27', NULL,    '2024-06-06 06:06:06'),
 (7, 'O''Brien & Sons',     'Dublin',   'obrien@example.ie',   NULL,         42.00,   '2024-07-07 07:07:07');

CREATE TABLE products (
    code        CHAR(8) PRIMARY KEY,
    title       VARCHAR(100) NOT NULL,
    price       DECIMAL(10,2) NOT NULL,
    weight_kg   REAL,
    in_stock    BOOLEAN NOT NULL DEFAULT 1,
    picture     BLOB
);
CREATE INDEX products_price_desc ON products (price DESC);

INSERT INTO products VALUES
 ('PEN-001', 'Fountain pen',            24.90, 0.05, 1, X'89504E470D0A1A0A0000000D49484452'),
 ('INK-010', 'Ink, blue-black (50 ml)',  7.35, 0.12, 1, NULL),
 ('NTB-A5',  'Notebook A5, dotted',     12.00, 0.30, 0, NULL),
 ('ПЕР-777', 'Перо стальное',            3.10, 0.01, 1, X'00FF41'),
 ('GFT-BOX', 'Gift box "Deluxe"',       59.99, 1.25, 1, NULL);

CREATE TABLE orders (
    id           INTEGER PRIMARY KEY,
    customer_id  INTEGER NOT NULL REFERENCES customers(id),
    ordered_on   DATE NOT NULL,
    shipped_at   TIMESTAMP,
    status       VARCHAR(12) NOT NULL DEFAULT 'new',
    total        NUMERIC(14,2)
);
CREATE INDEX orders_customer ON orders (customer_id, ordered_on DESC);

INSERT INTO orders VALUES
 (1001, 1, '2024-05-01', '2024-05-02 10:00:00', 'shipped',   49.80),
 (1002, 2, '2024-05-03', NULL,                  'new',       22.05),
 (1003, 2, '2024-05-04', '2024-05-06 16:45:30', 'shipped',   59.99),
 (1004, 4, '2024-06-11', NULL,                  'cancelled', NULL),
 (1005, 7, '2024-07-08', '2024-07-09 09:09:09', 'shipped',   84.89);

CREATE TABLE order_lines (
    order_id     INTEGER NOT NULL REFERENCES orders(id),
    line_no      SMALLINT NOT NULL,
    product_code CHAR(8) NOT NULL REFERENCES products(code),
    quantity     INTEGER NOT NULL,
    unit_price   DECIMAL(10,2) NOT NULL,
    PRIMARY KEY (order_id, line_no)
);

INSERT INTO order_lines VALUES
 (1001, 1, 'PEN-001', 2, 24.90),
 (1002, 1, 'INK-010', 3,  7.35),
 (1003, 1, 'GFT-BOX', 1, 59.99),
 (1005, 1, 'PEN-001', 1, 24.90),
 (1005, 2, 'GFT-BOX', 1, 59.99);

CREATE TABLE notes (
    id        INTEGER PRIMARY KEY,
    subject   VARCHAR(80),
    body      TEXT,
    written   TIMESTAMP
);

INSERT INTO notes VALUES
 (1, 'Short note', 'Call back on Monday.', '2024-01-02 03:04:05'),
 (2, 'Многострочная заметка', 'Первая строка' || char(13) || char(10) || 'Вторая строка' || char(13) || char(10) || 'Третья — с тире и «кавычками».', '2024-02-03 04:05:06'),
 (3, 'Empty body', NULL, NULL),
 (4, 'Long memo', NULL, '2024-03-04 05:06:07');
-- The long memo: well over 2 KB of text.
UPDATE notes SET body = (
    WITH RECURSIVE n(i, s) AS (
        SELECT 1, 'Paragraph 1: the quick brown fox jumps over the lazy dog. '
        UNION ALL
        SELECT i + 1, s || char(10) || 'Paragraph ' || (i + 1) || ': the quick brown fox jumps over the lazy dog. '
        FROM n WHERE i < 60)
    SELECT s FROM n WHERE i = 60)
WHERE id = 4;

-- One hundred thousand generated rows, for scrolling and exports of some size.
CREATE TABLE readings (
    id        INTEGER PRIMARY KEY,
    sensor    VARCHAR(10) NOT NULL,
    taken_at  TIMESTAMP NOT NULL,
    value     NUMERIC(10,3),
    note      VARCHAR(40)
);
INSERT INTO readings (id, sensor, taken_at, value, note)
WITH RECURSIVE seq(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM seq WHERE i < 100000)
SELECT i,
       'S-' || (i % 17),
       datetime('2024-01-01 00:00:00', '+' || (i * 37) || ' seconds'),
       CASE WHEN i % 97 = 0 THEN NULL ELSE round(((i * 7919) % 100000) / 1000.0 - 50, 3) END,
       CASE WHEN i % 1000 = 0 THEN 'check ' || i ELSE NULL END
FROM seq;
CREATE INDEX readings_sensor_time ON readings (sensor, taken_at);

CREATE VIEW order_totals AS
    SELECT o.id, c.name, o.ordered_on, SUM(l.quantity * l.unit_price) AS total
    FROM orders o JOIN customers c ON c.id = o.customer_id
    LEFT JOIN order_lines l ON l.order_id = o.id
    GROUP BY o.id, c.name, o.ordered_on;

COMMIT;
